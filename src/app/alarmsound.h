#pragma once
#include <functional>
#include <memory>

// Plays the alarm sound over and over until stopped.
class TAlarmPlayer {
public:
    virtual ~TAlarmPlayer() = default;
    virtual void Play() = 0;
    virtual void Stop() = 0;
};

// The player every new TAlarmSound uses: the program's own alarm sound through Qt Multimedia
// by default; a test installs one that records the calls (a machine without a sound card).
// An empty factory restores the default.
void SetAlarmPlayerFactory(std::function<std::unique_ptr<TAlarmPlayer>()> factory);

// The sound of the frame: on while any alarm is open and the workstation is not silenced.
class TAlarmSound {
public:
    TAlarmSound();
    ~TAlarmSound();
    // Starts or stops the sound; repeating the same state changes nothing.
    void Follow(bool on);
    bool Playing() const { return FPlaying; }

private:
    std::unique_ptr<TAlarmPlayer> FPlayer;
    bool FPlaying = false;
};
