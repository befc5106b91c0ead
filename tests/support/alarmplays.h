#pragma once
// The alarm sound of the tests: no sound card here, so the calls are counted instead.
#include "app/alarmsound.h"

struct TAlarmPlays {
    static inline int Plays = 0;
    static inline int Stops = 0;
    static inline bool Playing = false;
    static void Reset() { Plays = Stops = 0, Playing = false; }
};

class TRecordingAlarmPlayer : public TAlarmPlayer {
public:
    void Play() override
    {
        ++TAlarmPlays::Plays;
        TAlarmPlays::Playing = true;
    }
    void Stop() override
    {
        ++TAlarmPlays::Stops;
        TAlarmPlays::Playing = false;
    }
};

inline void RecordAlarmPlays()
{
    SetAlarmPlayerFactory([] { return std::make_unique<TRecordingAlarmPlayer>(); });
}
