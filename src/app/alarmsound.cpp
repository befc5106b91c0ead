#include "alarmsound.h"

#include <QSoundEffect>
#include <QUrl>

// The sound is compiled into the program; a static library needs its resources named once.
static void InitAlarmSoundResource()
{
    Q_INIT_RESOURCE(alarmsound);
}

namespace {

class TSoundEffectPlayer : public TAlarmPlayer {
public:
    void Play() override
    {
        // Made on first use: a workstation without open alarms never opens the audio device.
        if (!FEffect) {
            InitAlarmSoundResource();
            FEffect = std::make_unique<QSoundEffect>();
            FEffect->setSource(QUrl(QStringLiteral("qrc:/sounds/alarm.wav")));
            FEffect->setLoopCount(QSoundEffect::Infinite);
        }
        FEffect->play();
    }
    void Stop() override
    {
        if (FEffect)
            FEffect->stop();
    }

private:
    std::unique_ptr<QSoundEffect> FEffect;
};

std::function<std::unique_ptr<TAlarmPlayer>()>& Factory()
{
    static std::function<std::unique_ptr<TAlarmPlayer>()> factory;
    return factory;
}

} // namespace

void SetAlarmPlayerFactory(std::function<std::unique_ptr<TAlarmPlayer>()> factory)
{
    Factory() = std::move(factory);
}

TAlarmSound::TAlarmSound()
    : FPlayer(Factory() ? Factory()() : std::make_unique<TSoundEffectPlayer>())
{
}

TAlarmSound::~TAlarmSound()
{
    if (FPlaying)
        FPlayer->Stop();
}

void TAlarmSound::Follow(bool on)
{
    if (on == FPlaying)
        return;
    FPlaying = on;
    if (on)
        FPlayer->Play();
    else
        FPlayer->Stop();
}
