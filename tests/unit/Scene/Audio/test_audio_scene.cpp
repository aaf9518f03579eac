// The audio scene and its sound objects on a real OpenAL context (null backend): the source
// pool, the per-frame lending of sources, play clocks and the look-up by name.
#include <unistd.h>

#include <functional>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Timer>
#include <osgUtil/UpdateVisitor>
#include <sstream>

#include "AudioTestUtil.h"
#include "Scene/Audio/AudioSceneClass.h"
#include "Scene/Audio/BaseSoundObject.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "base/ErrorClass.h"

namespace {
// What the mixer may hand OpenAL ahead of the clock: one update of the null device.
const double kMixerStep = 0.05;

// Before each test this writes a 4 s mono tone (4 × 8000 frames at 8000 Hz), builds a
// positional-sound scene on an empty root and fills its source pool.
class AudioScene : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    SoundFiles::WriteWav(Path("tone.wav"), 1, 8000, 4 * 8000);
    root_ = new osg::Group;
    audio_ = std::make_unique<AudioSceneClass>(root_, false);
    audio_->GenerateSources();
  }
  void TearDown() override {
    // The scene is destroyed before the base TearDown closes the context, because destroying it
    // deletes its pooled sources (the pool test checks this).
    audio_.reset();
    root_ = nullptr;
    AudioTest::TearDown();
  }

  // A loaded sound at (x, y, 0) that has been told to play.
  BaseSoundObject* Playing(const std::string& name, float x, float y, bool looping = true) {
    // The false flag makes the sound positional rather than listener-relative; the
    // stored-parameters test reads AL_SOURCE_RELATIVE as false for it.
    audio_->NewObject(name, false);
    audio_->LoadSound(name, Path("tone.wav"));
    audio_->LoopSound(name, looping);
    BaseSoundObject* s = audio_->FindSound(name).get();
    s->setMatrix(osg::Matrix::translate(x, y, 0));
    audio_->PlaySound(name);
    return s;
  }
  // One frame: the update traversal (the sounds' transform callbacks), then the audio step.
  void Frame(double now, float x = 0, float y = 0, float z = 0) {
    // The traversal runs first so that each sound's transform callback stores its world position
    // before UpdateAt reads it.
    osgUtil::UpdateVisitor uv;
    root_->accept(uv);
    audio_->UpdateAt(x, y, z, now);
  }
  size_t Holding() const {
    size_t n = 0;
    // HasSource counts as 0 or 1, so the sum is the number of sounds that are bound now.
    for (const auto& s : audio_->Sounds()) n += s->HasSource();
    return n;
  }

  osg::ref_ptr<osg::Group> root_;
  std::unique_ptr<AudioSceneClass> audio_;
};

// Runs f and returns the ErrorClass it throws. If nothing is thrown, it records a failure and
// returns an empty error, so the caller's checks fail instead of reading garbage.
ErrorClass Raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErrorClass& e) {
    return e;
  }
  ADD_FAILURE() << "no error";
  return ErrorClass("", 0, "", "", 0);
}

}  // namespace

// On the null device the pool is expected to hold 128 valid source names with none in use. Once
// the scene is destroyed the first name is no longer a source.
TEST_F(AudioScene, PoolHoldsTheSourcesOfTheDeviceAllFree) {
  EXPECT_EQ(audio_->Pool().size(), 128u);
  EXPECT_EQ(audio_->GetUsedSourceCount(), 0u);
  for (const auto& e : audio_->Pool()) EXPECT_TRUE(alIsSource(e.first));
  const ALuint first = audio_->Pool().begin()->first;
  audio_.reset();
  EXPECT_FALSE(alIsSource(first));
}

TEST_F(AudioScene, StateTextFollowsLogicalStateUntilBoundThenOpenAL) {
  audio_->NewObject("s", false);
  EXPECT_EQ(audio_->GetSoundState("s"), "PAUSED");
  audio_->LoadSound("s", Path("tone.wav"));
  audio_->PlaySound("s");
  BaseSoundObject* s = audio_->FindSound("s").get();
  // PlaySound only records the wish to play: the state text says PLAYING before any source exists,
  // and the source is lent at the next UpdateAt.
  EXPECT_FALSE(s->HasSource());
  EXPECT_EQ(audio_->GetSoundState("s"), "PLAYING");
  Frame(0);
  ASSERT_TRUE(s->HasSource());
  ALint state = 0;
  alGetSourcei(s->Source(), AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
  EXPECT_EQ(audio_->GetSoundState("s"), "PLAYING");
  EXPECT_EQ(audio_->GetUsedSourceCount(), 1u);
  audio_->PauseSound("s");
  EXPECT_EQ(audio_->GetSoundState("s"), "PAUSED");
}

// 130 sounds compete for 128 sources, so two must wait. Their clocks still move with frame time,
// from 0 to 0.5 here.
TEST_F(AudioScene, MoreSoundsThanSourcesWaitWithRunningClocks) {
  for (int i = 0; i < 130; ++i) Playing("s" + std::to_string(i), static_cast<float>(i), 0);
  Frame(0);
  EXPECT_EQ(Holding(), 128u);
  EXPECT_EQ(audio_->GetUsedSourceCount(), 128u);
  std::vector<BaseSoundObject*> waiting;
  for (const auto& s : audio_->Sounds())
    if (!s->HasSource()) waiting.push_back(s.get());
  ASSERT_EQ(waiting.size(), 2u);
  Frame(0.5);
  EXPECT_EQ(Holding(), 128u);
  EXPECT_FLOAT_EQ(waiting[0]->Clock(), 0.5f);
  EXPECT_FLOAT_EQ(waiting[1]->Clock(), 0.5f);

  // A looping sound paused while bound gives up its source; it is free one frame later and
  // goes to the waiting sound with the larger distance, which starts at its clock.
  BaseSoundObject* bound = nullptr;
  for (const auto& s : audio_->Sounds())
    if (s->HasSource()) bound = s.get();
  // This is a looping sound: pausing it while bound releases its source, unlike the non-looping
  // case tested further down.
  audio_->PauseSound(bound->getName());
  Frame(1.0);
  EXPECT_FALSE(bound->HasSource());
  // The source is dropped at the 1.0 frame but counted free only at the next step, so 127 are held
  // at 1.0 and all 128 again at 1.25.
  EXPECT_EQ(Holding(), 127u);
  Frame(1.25);
  EXPECT_EQ(Holding(), 128u);
  // Every sound sits on y = 0 with the listener at the origin, so a larger X means a larger
  // distance.
  BaseSoundObject* farther = waiting[0]->X() > waiting[1]->X() ? waiting[0] : waiting[1];
  BaseSoundObject* nearer = farther == waiting[0] ? waiting[1] : waiting[0];
  EXPECT_TRUE(farther->HasSource());
  EXPECT_FALSE(nearer->HasSource());
  ALfloat offset = 0;
  alGetSourcef(farther->Source(), AL_SEC_OFFSET, &offset);
  // The waiting sound's clock ran from 0 to 1.25, and binding seeks the source to that clock.
  EXPECT_NEAR(offset, 1.25f, 0.1f);
}

// The pool is filled with 127 listener-relative sounds, leaving one source for two positional
// sounds at distances 10 and 30. With equal priorities (0.5 and 0.5) the farther sound wins. With
// 0.0 against 0.9, or 0.5 against 1.0, the nearer one does.
TEST_F(AudioScene, FreeSourceGoesToTheLargestWeightedDistance) {
  // Fill the pool with listener-relative sounds, leaving one source.
  for (int i = 0; i < 127; ++i) {
    const std::string name = "r" + std::to_string(i);
    audio_->NewObject(name, true);
    audio_->LoadSound(name, Path("tone.wav"));
    audio_->LoopSound(name, true);
    audio_->PlaySound(name);
  }
  Frame(0);
  ASSERT_EQ(audio_->GetUsedSourceCount(), 127u);
  struct Case {
    float nearPriority, farPriority;
    const char* winner;
  } cases[] = {{0.5f, 0.5f, "far"}, {0.0f, 0.9f, "near"}, {0.5f, 1.0f, "near"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.winner);
    BaseSoundObject* nearSound = Playing("near", 10, 0);
    BaseSoundObject* farSound = Playing("far", 30, 0);
    nearSound->SetPriority(c.nearPriority);
    farSound->SetPriority(c.farPriority);
    // Both sounds are paused, so the next frame only stores their positions. They then play
    // together and compete in the same step.
    audio_->PauseSound("near");
    audio_->PauseSound("far");
    Frame(0.1);  // positions stored, nobody asks
    audio_->PlaySound("near");
    audio_->PlaySound("far");
    Frame(0.2);
    EXPECT_TRUE(audio_->FindSound(c.winner)->HasSource());
    EXPECT_EQ(audio_->GetUsedSourceCount(), 128u);
    // Removing both sounds and running CheckCache destroys them, which frees their source and
    // their names. The next case needs this, or NewObject("near") would throw for a name already
    // in use.
    root_->removeChild(nearSound);
    root_->removeChild(farSound);
    FindNamedNodeVisitor::ClearCache();  // as an unload does
    audio_->CheckCache();
    Frame(0.3);
    EXPECT_EQ(audio_->GetUsedSourceCount(), 127u);
  }
}

// The 127 far sounds take all sources but one. A listener-relative sound then loses that last
// source to a positional sound one unit away.
TEST_F(AudioScene, ListenerRelativeWaitsBehindEveryPositiveWeight) {
  for (int i = 0; i < 127; ++i) Playing("f" + std::to_string(i), 1000.0f + i, 0);
  Frame(0);
  audio_->NewObject("rel", true);
  audio_->LoadSound("rel", Path("tone.wav"));
  Playing("close", 1, 0);
  // Pausing keeps "close" from asking for a source while its position is stored during the next
  // frame.
  audio_->PauseSound("close");
  Frame(0.1);  // the stored positions become known
  audio_->PlaySound("rel");
  audio_->PlaySound("close");
  Frame(0.2);
  EXPECT_TRUE(audio_->FindSound("close")->HasSource());
  EXPECT_FALSE(audio_->FindSound("rel")->HasSource());
}

// 128 looping sounds hold every source, so the non-looping "late" waits with only its clock
// running.
TEST_F(AudioScene, WaitingWavStopsAtItsLengthAndPlayRestartsIt) {
  // tone.wav holds 4 s: a sound that never gets a source ends when its clock reaches them.
  for (int i = 0; i < 128; ++i) Playing("b" + std::to_string(i), 100, 0);
  Frame(0);
  BaseSoundObject* s = Playing("late", 0, 0, false);
  Frame(0.0);
  ASSERT_FALSE(s->HasSource());
  EXPECT_DOUBLE_EQ(s->Length(), 4.0);
  Frame(3.9);
  EXPECT_EQ(audio_->GetSoundState("late"), "PLAYING");
  Frame(4.1);
  // The clock has passed the 4 s length of the file, so the logical state turns STOPPED without
  // OpenAL ever playing the sound.
  EXPECT_EQ(audio_->GetSoundState("late"), "STOPPED");
  EXPECT_GE(s->Clock(), 4.0f);
  // Playing a stopped sound again resets its clock to 0.
  audio_->PlaySound("late");
  EXPECT_EQ(s->Clock(), 0.0f);

  // A looping sound without a source wraps its clock and plays on.
  audio_->LoopSound("late", true);
  // From 3.5 the clock passes the 4 s length by the 4.8 frame. The test expects a wrapped clock of
  // exactly 0, not the time left over past the end.
  audio_->SetSoundOFFSET("late", 3.5f);
  Frame(4.2);
  Frame(4.8);
  EXPECT_EQ(s->Clock(), 0.0f);
  EXPECT_EQ(audio_->GetSoundState("late"), "PLAYING");
  audio_->SetSoundOFFSET("late", 2.0f);
  audio_->PlaySound("late");
  // Here the clock takes the offset just set, 2.0, because the play comes after it.
  EXPECT_EQ(s->Clock(), 2.0f);
}

// "fresh" stays paused across the frames at 0 and 1 and is then played. The gap to the frame at 7
// is 6 s, longer than the 4 s sound, yet its source offset must be near 0.
TEST_F(AudioScene, PlayStartsAtTheBeginningHoweverLongThePreviousFrame) {
  // The sounds were last updated long before the play: that time is not play time, whether
  // the sound gets a source at the next step or has to wait for one.
  BaseSoundObject* fresh = Playing("fresh", 0, 0, false);
  audio_->PauseSound("fresh");
  Frame(0);
  Frame(1);
  audio_->PlaySound("fresh");
  Frame(7);  // longer than the whole 4 s sound
  ASSERT_TRUE(fresh->HasSource());
  ALfloat offset = -1;
  alGetSourcef(fresh->Source(), AL_SEC_OFFSET, &offset);
  EXPECT_LT(offset, 0.05f);
  EXPECT_EQ(audio_->GetSoundState("fresh"), "PLAYING");

  // These 127 sounds plus "fresh", which is still playing, hold all 128 sources, so "waiting" gets
  // none.
  for (int i = 0; i < 127; ++i) Playing("b" + std::to_string(i), 100, 0);
  BaseSoundObject* waiting = Playing("waiting", 0, 0, false);
  audio_->PauseSound("waiting");
  Frame(8);
  ASSERT_FALSE(waiting->HasSource());
  audio_->PlaySound("waiting");
  Frame(15);
  // The 7 s between the play and this frame are not counted: the clock only starts running from
  // here.
  EXPECT_EQ(waiting->Clock(), 0.0f);
  EXPECT_EQ(audio_->GetSoundState("waiting"), "PLAYING");
  Frame(15.5);
  EXPECT_FLOAT_EQ(waiting->Clock(), 0.5f);
  // A play of a sound that plays already changes nothing: its clock runs on.
  audio_->PlaySound("waiting");
  Frame(16);
  EXPECT_FLOAT_EQ(waiting->Clock(), 1.0f);
}

// The play clock is real time here because OpenAL mixes in real time. short.wav holds 2400 frames
// at 8000 Hz, which is 0.3 s.
TEST_F(AudioScene, SoundThatEndedWhileBoundPlaysAgainFromTheStartEveryTime) {
  // The clock of a bound sound runs only while OpenAL plays it, so at a real end it stands just
  // short of the length; each new play must still start at 0 and be heard in full.
  SoundFiles::WriteWav(Path("short.wav"), 1, 8000, 2400);  // 0.3 s
  audio_->NewObject("short", true);
  audio_->LoadSound("short", Path("short.wav"));
  BaseSoundObject* s = audio_->FindSound("short").get();
  const osg::Timer_t start = osg::Timer::instance()->tick();
  const auto now = [&] { return osg::Timer::instance()->delta_s(start, osg::Timer::instance()->tick()); };
  for (int play = 0; play < 3; ++play) {
    SCOPED_TRACE(play);
    audio_->PlaySound("short");
    const double played = now();
    EXPECT_EQ(s->Clock(), 0.0f);
    Frame(now());
    ASSERT_TRUE(s->HasSource());
    usleep(100000);
    Frame(now());
    EXPECT_EQ(audio_->GetSoundState("short"), "PLAYING");
    // OpenAL mixes on a thread of its own, which a loaded machine holds back but never runs
    // ahead: the sound has moved on, and by no more than the time since the play (it began at
    // 0, not where the last play ended).
    ALfloat offset = 0;
    ALint state = AL_PLAYING;
    // Polls up to 400 times at 5 ms, about 2 s, until the mixer thread has moved the offset past 0
    // or the source stops.
    for (int i = 0; i < 400 && offset <= 0.0f && state == AL_PLAYING; ++i) {
      alGetSourcef(s->Source(), AL_SEC_OFFSET, &offset);
      alGetSourcei(s->Source(), AL_SOURCE_STATE, &state);
      if (offset <= 0.0f) usleep(5000);
    }
    EXPECT_GT(offset, 0.0f);
    // The upper bound allows one null-device update (kMixerStep) on top of the real time since the
    // play, since the mixer may run that far ahead of the clock.
    EXPECT_LE(offset, now() - played + kMixerStep);
    // Waits up to about 1 s, stepping frames, for the finished source to be handed back.
    for (int i = 0; i < 200 && s->HasSource(); ++i) {
      usleep(5000);
      Frame(now());
    }
    ASSERT_FALSE(s->HasSource());
    EXPECT_EQ(s->LogicalState(), "STOP");
  }
}

// A graphic clone of a bound sound does not get a source of its own: moving the clone to (-50, 7)
// leaves the original's source at (10, 0, 0), and one source stays in use.
TEST_F(AudioScene, CloneOfASoundIsSilentSceneryAndTheOriginalKeepsItsPlace) {
  GraphicSceneClass graphics(root_);
  BaseSoundObject* s = Playing("s", 10, 0);
  Frame(0);
  ASSERT_TRUE(s->HasSource());
  ASSERT_TRUE(graphics.Clone("s", "s2", "_c"));
  osg::ref_ptr<osg::Node> clone = FindNamedNodeVisitor::FindFirst(root_.get(), "s2");
  ASSERT_NE(clone, nullptr);
  clone->asTransform()->asMatrixTransform()->setMatrix(osg::Matrix::translate(-50, 7, 0));
  for (double t : {0.1, 0.2}) Frame(t);
  ALfloat p[3] = {0, 0, 0};
  alGetSourcefv(s->Source(), AL_POSITION, p);
  EXPECT_EQ(osg::Vec3(p[0], p[1], p[2]), osg::Vec3(10, 0, 0));
  EXPECT_EQ(s->X(), 10.0f);
  EXPECT_EQ(audio_->GetUsedSourceCount(), 1u);
  // The original still follows its own moves.
  s->setMatrix(osg::Matrix::translate(20, 0, 0));
  Frame(0.3);
  alGetSourcefv(s->Source(), AL_POSITION, p);
  EXPECT_EQ(p[0], 20.0f);
}

// An offset set while the sound has no source moves only its clock, here to 0.25. Binding then
// seeks the new source to that clock.
TEST_F(AudioScene, OffsetWithoutSourceMovesTheClockAndIsAppliedAtBinding) {
  audio_->NewObject("o", false);
  audio_->LoadSound("o", Path("tone.wav"));
  audio_->SetSoundOFFSET("o", 0.25f);
  BaseSoundObject* s = audio_->FindSound("o").get();
  EXPECT_EQ(s->Clock(), 0.25f);
  audio_->PlaySound("o");
  Frame(0);
  ASSERT_TRUE(s->HasSource());
  ALfloat offset = 0;
  alGetSourcef(s->Source(), AL_SEC_OFFSET, &offset);
  EXPECT_NEAR(offset, 0.25f, 0.05f);
}

// A non-looping sound keeps its source while paused, unlike the looping one in the test of more
// sounds than sources.
TEST_F(AudioScene, PausedNonLoopingSoundKeepsItsSource) {
  BaseSoundObject* s = Playing("keep", 0, 0, false);
  Frame(0);
  audio_->PauseSound("keep");
  Frame(0.1);
  Frame(0.2);
  EXPECT_TRUE(s->HasSource());
  EXPECT_EQ(audio_->GetSoundState("keep"), "PAUSED");
}

// Every parameter set before binding is stored and written to the source when it is lent.
TEST_F(AudioScene, StoredParametersAreAppliedWhenBound) {
  audio_->NewObject("p", false);
  audio_->LoadSound("p", Path("tone.wav"));
  audio_->SetSoundGain("p", 0.5f);
  audio_->SetSoundPitch("p", 1.5f);
  audio_->SetSoundMaxDistance("p", 200.0f);
  audio_->SetSoundReferenceDistance("p", 3.0f);
  audio_->SetSoundMinMaxGain("p", 0.1f, 0.9f);
  audio_->SetSoundRolloffFactor("p", 2.0f);
  audio_->LoopSound("p", true);
  audio_->PlaySound("p");
  Frame(0);
  BaseSoundObject* s = audio_->FindSound("p").get();
  ASSERT_TRUE(s->HasSource());
  const struct {
    ALenum param;
    float value;
  } expected[] = {{AL_GAIN, 0.5f},     {AL_PITCH, 1.5f},    {AL_MAX_DISTANCE, 200.0f}, {AL_REFERENCE_DISTANCE, 3.0f},
                  {AL_MIN_GAIN, 0.1f}, {AL_MAX_GAIN, 0.9f}, {AL_ROLLOFF_FACTOR, 2.0f}};
  for (const auto& e : expected) {
    ALfloat v = 0;
    alGetSourcef(s->Source(), e.param, &v);
    EXPECT_FLOAT_EQ(v, e.value) << e.param;
  }
  ALint looping = 0, relative = 1;
  alGetSourcei(s->Source(), AL_LOOPING, &looping);
  alGetSourcei(s->Source(), AL_SOURCE_RELATIVE, &relative);
  EXPECT_EQ(looping, AL_TRUE);
  EXPECT_EQ(relative, AL_FALSE);
}

// OpenAL rejects a negative pitch on a bound source, and the scene reports this on stdout.
TEST_F(AudioScene, RefusedPitchIsReportedAndKept) {
  BaseSoundObject* s = Playing("pitch", 0, 0);
  Frame(0);
  ASSERT_TRUE(s->HasSource());
  testing::internal::CaptureStdout();
  audio_->SetSoundPitch("pitch", -1.0f);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("OpenAL error: "), std::string::npos);
  EXPECT_NE(out.find("alSourcef(AL_PITCH) error\n"), std::string::npos);
}

// The sound is moved under a parent translated by 100 in x, so its world position is (101, 2) and
// the source follows it.
TEST_F(AudioScene, BoundSourceFollowsTheNodeInTheWorld) {
  osg::ref_ptr<osg::MatrixTransform> parent = new osg::MatrixTransform(osg::Matrix::translate(100, 0, 0));
  root_->addChild(parent.get());
  BaseSoundObject* s = Playing("moving", 1, 2);
  parent->addChild(s);
  root_->removeChild(s);
  Frame(0);
  ASSERT_TRUE(s->HasSource());
  Frame(0.1);
  ALfloat p[3] = {0, 0, 0};
  alGetSourcefv(s->Source(), AL_POSITION, p);
  EXPECT_FLOAT_EQ(p[0], 101);
  EXPECT_FLOAT_EQ(p[1], 2);
  EXPECT_FLOAT_EQ(s->X(), 101);

  audio_->NewObject("rel", true);
  audio_->LoadSound("rel", Path("tone.wav"));
  BaseSoundObject* r = audio_->FindSound("rel").get();
  // A listener-relative sound gets a zero position in x and z, whatever its node's matrix says.
  r->setMatrix(osg::Matrix::translate(5, 5, 5));
  audio_->PlaySound("rel");
  Frame(0.2);
  Frame(0.3);
  ASSERT_TRUE(r->HasSource());
  alGetSourcefv(r->Source(), AL_POSITION, p);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[2], 0);
}

// 80 frames at 8000 Hz last 0.01 s, short enough to end on the null device within the wait of at
// most 200 × 5 ms.
TEST_F(AudioScene, FinishedSoundGivesItsSourceBack) {
  // A buffer of 0.01 s really ends on the null device.
  SoundFiles::WriteWav(Path("click.wav"), 1, 8000, 80);
  audio_->NewObject("click", false);
  audio_->LoadSound("click", Path("click.wav"));
  audio_->PlaySound("click");
  Frame(0);
  BaseSoundObject* s = audio_->FindSound("click").get();
  ASSERT_TRUE(s->HasSource());
  for (int i = 0; i < 200 && s->HasSource(); ++i) {
    usleep(5000);
    Frame(0.01 * i);
  }
  EXPECT_FALSE(s->HasSource());
  EXPECT_EQ(s->LogicalState(), "STOP");
  // Frame(3) is a later step: the source given back is only counted free then.
  Frame(3);
  EXPECT_EQ(audio_->GetUsedSourceCount(), 0u);
}

// CheckCache destroys a sound that is no longer in the scene graph. It drops the sound's name from
// the registry and queues its source, which stays counted as used until the next UpdateAt.
TEST_F(AudioScene, SoundLeftOnlyInTheListIsDestroyedAndItsSourceReturns) {
  Playing("gone", 0, 0);
  Playing("stays", 0, 0);
  Frame(0);
  EXPECT_EQ(SoundNameRegistry::Count(), 2u);
  EXPECT_EQ(audio_->GetVirtualVoiceCount(), 2u);
  root_->removeChild(audio_->FindSound("gone").get());
  FindNamedNodeVisitor::ClearCache();
  audio_->CheckCache();
  EXPECT_EQ(audio_->Sounds().size(), 1u);
  EXPECT_EQ(SoundNameRegistry::Count(), 1u);
  EXPECT_EQ(ReleasedSourceQueue::Names().size(), 1u);
  EXPECT_EQ(audio_->GetUsedSourceCount(), 2u);  // not free until the next step
  Frame(0.1);
  EXPECT_EQ(audio_->GetUsedSourceCount(), 1u);
  EXPECT_TRUE(ReleasedSourceQueue::Names().empty());
}

// A new sound's name must not match any node of the scene, whether a model or another sound.
// FindSound throws for a model's name just as it does for a name that is not there.
TEST_F(AudioScene, NamesAreCheckedAgainstTheWholeScene) {
  osg::ref_ptr<osg::MatrixTransform> model = new osg::MatrixTransform;
  model->setName("Door");
  root_->addChild(model.get());
  audio_->NewObject("bell", false);

  ErrorClass used = Raised([&] { audio_->NewObject("Door", false); });
  EXPECT_EQ(used.Description(), "Add new sound: Name already use: Door");
  EXPECT_EQ(used.Line(), 188u);
  EXPECT_EQ(used.ReturnCode(), 3);
  EXPECT_EQ(used.Function(), "AudioSceneClass::NewObject");
  EXPECT_EQ(Raised([&] { audio_->NewObject("bell", false); }).Line(), 188u);

  for (const char* name : {"Door", "nothing"}) {
    ErrorClass missing = Raised([&] { audio_->FindSound(name); });
    EXPECT_EQ(missing.Description(), std::string("Object ") + name + " not found");
    EXPECT_EQ(missing.Line(), 235u);
    EXPECT_EQ(missing.ReturnCode(), 3);
    EXPECT_EQ(missing.File(), "src\\Scene\\Audio\\AudioSceneClass");
  }
}

// The debug child is named after the sound plus _DEBUG_AIR, its sphere radius lies between 4 and
// 5.98, and it is opaque green once frames have bound the sound.
TEST_F(AudioScene, DebugSphereIsNamedForTheSoundAndColouredBySource) {
  Playing("dbg", 0, 0);
  audio_->ShowSoundDebug("dbg");
  BaseSoundObject* s = audio_->FindSound("dbg").get();
  ASSERT_EQ(s->getNumChildren(), 1u);
  EXPECT_EQ(s->getChild(0)->getName(), "dbg_DEBUG_AIR");
  const auto* sphere = dynamic_cast<const osg::Sphere*>(s->DebugDrawable()->getShape());
  ASSERT_NE(sphere, nullptr);
  EXPECT_GE(sphere->getRadius(), 4.0f);
  EXPECT_LE(sphere->getRadius(), 5.98f + 1e-4f);
  Frame(0);
  Frame(0.1);
  EXPECT_EQ(s->DebugDrawable()->getColor(), osg::Vec4(0, 1, 0, 1));
}

// With the flag set to true, every call does nothing: the state text is empty, the pool is empty,
// nothing is printed and no node is added to the root.
TEST(DisabledAudioScene, DoesNothingAndAnswersEmpty) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  testing::internal::CaptureStdout();
  {
    AudioSceneClass audio(root, true);
    audio.GenerateSources();
    audio.NewObject("x", false);
    audio.PlaySound("x");
    audio.LoadSound("x", "nothing.wav");
    EXPECT_EQ(audio.GetSoundState("x"), "");
    audio.UpdateAt(0, 0, 0, 1);
    EXPECT_EQ(audio.GetUsedSourceCount(), 0u);
    EXPECT_TRUE(audio.Pool().empty());
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(root->getNumChildren(), 0u);
}
