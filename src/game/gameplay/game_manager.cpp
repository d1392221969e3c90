#include "game/gameplay/game_manager.h"

#include <limits>

#include "game/gameplay/level_data.h"
#include "game/gameplay/level_tally.h"
#include "game/gameplay/level_triggers.h"
#include "game/shared/ads_calls.h"
#include "game/shared/coins.h"
#include "game/shared/control_scheme.h"
#include "game/shared/pref_keys.h"
#include "game/shared/remote_flags.h"
#include "game/shared/run_events.h"
#include "game/shared/scene_names.h"
#include "game/shared/sound_switch.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/preferences.h"

namespace Managers {
namespace {

// Zero-based, so there are fifteen levels. Completing level 13 stores and unlocks 14; completing
// 14 hides the next button instead.
constexpr int kLastLevel = 14;

void setActive(const eng::Ref<eng::GameObject>& object, bool on) {
  if (eng::GameObject* o = object.get()) o->setActive(on);
}

// An ending stops the vehicle where it is; a car without a body has nothing to stop.
void freeze(const eng::Ref<eng::GameObject>& car) {
  if (eng::GameObject* c = car.get())
    if (auto* body = c->getComponent<eng::Rigidbody>()) body->setKinematic(true);
}

// Stored indices come from game writers that keep them in range; a store edited by hand must still
// not take the game down, so a bad index is reported and skipped.
eng::GameObject* entry(const std::vector<eng::Ref<eng::GameObject>>& list, int index,
                       const char* listName, std::string_view key) {
  // A slot in range whose reference is empty also gives null, but without a log line, so callers
  // must test the result in either case.
  if (index >= 0 && index < static_cast<int>(list.size())) return list[index].get();
  eng::Log::error("GAME: \"" + std::string(key) + "\" is " + std::to_string(index) + " but " +
                  listName + " has " + std::to_string(list.size()) +
                  " entries; nothing switched on");
  return nullptr;
}

}  // namespace

void GameManager::reflect(eng::TypeBuilder<GameManager>& t) {
  t.field("levelsArray", &GameManager::levelsArray)
      .field("carsArray", &GameManager::carsArray)
      .field("currentLevel", &GameManager::currentLevel)
      .field("car", &GameManager::car)
      .field("gamePlayPanel", &GameManager::gamePlayPanel)
      .field("completePanel", &GameManager::completePanel)
      .field("failedPanel", &GameManager::failedPanel)
      .field("pausePanel", &GameManager::pausePanel)
      .field("nextBtn", &GameManager::nextBtn)
      .field("pauseButton", &GameManager::pauseButton)
      .field("musicVol", &GameManager::musicVol)
      .field("soundVol", &GameManager::soundVol)
      .field("backGroundMusic", &GameManager::backGroundMusic)
      .field("sound", &GameManager::sound)
      .field("winClip", &GameManager::winClip)
      .field("crashClip", &GameManager::crashClip)
      .field("musicToggle", &GameManager::musicToggle)
      .field("soundToggle", &GameManager::soundToggle)
      .field("scoreText", &GameManager::scoreText)
      .field("controllersel", &GameManager::controllersel)
      .field("isResume", &GameManager::isResume)
      .op("Complete", &GameManager::Complete)
      .op("Fail", &GameManager::Fail)
      .op("Next", &GameManager::Next)
      .op("Retry", &GameManager::Retry)
      .op("Replay", &GameManager::Replay)
      .op("Home", &GameManager::Home)
      .op("Pause", &GameManager::Pause)
      .op("Resumegame", &GameManager::Resumegame)
      .op("Controllersel", &GameManager::Controllersel)
      .op("ExitPauseOnControllSel", &GameManager::ExitPauseOnControllSel)
      .op("OnMusicChange", &GameManager::OnMusicChange)
      .op("OnSoundChange", &GameManager::OnSoundChange)
      .op("PlaySound", &GameManager::PlaySound);
}

void GameManager::awake() {
  // Pausing and both endings leave the time scale at 0, and the endings mute the listener as well.
  // Retry and Next reload the scene without undoing that, so it has to happen here.
  engine().time().setTimeScale(1.f);
  engine().audio().setListenerVolume(1.f);
  auto& prefs = engine().prefs();

  // Just the exact value 1 counts as on, which is what applySwitch writes for a switched-on
  // toggle.
  const bool musicOn = prefs.getFloat(game::keys::kMusic) == 1.f;
  if (!musicOn) eng::Log::info("Music off");
  if (auto* m = backGroundMusic.get()) m->setVolume(musicOn ? musicVol : 0.f);
  // Set without notification, because a change handler such as OnMusicChange would write the value
  // just read back to the preferences.
  if (auto* t = musicToggle.get()) t->setIsOnWithoutNotify(musicOn);

  const bool soundOn = prefs.getFloat(game::keys::kSound) == 1.f;
  if (auto* s = sound.get()) s->setVolume(soundOn ? soundVol : 0.f);
  if (auto* t = soundToggle.get()) t->setIsOnWithoutNotify(soundOn);

  // Chosen in awake so that start can already move it. The stored index replaces any car set in
  // the editor, and a bad index leaves car null, which the later steps tolerate.
  const int vehicle = prefs.getInt(game::keys::kPlayerCarSelected);
  car = entry(carsArray, vehicle, "carsArray", game::keys::kPlayerCarSelected);
  setActive(car, true);
}

void GameManager::onEnable() {
  FetchDataAsync();
}

void GameManager::FetchDataAsync() {
  game::startRemoteFetch(*this, [this](const eng::TaskResult& r) { FetchComplete(r); });
}

// A failed fetch leaves fetchIsCompleted false. The interstitial and pause rectangle flags then
// keep their initial false, so those ads are not shown.
void GameManager::FetchComplete(const eng::TaskResult& result) {
  if (!game::finishRemoteFetch(engine(), result, game::FetchLog::Silent)) return;
  fetchIsCompleted = true;
  banner_gamePlay_bool = game::applyBannerFlag(engine(), game::remote_keys::kBannerGameplay);
}

void GameManager::start() {
  gear_UI = engine().findObjectOfType<game::DashboardButton>();

  currentLevel = engine().prefs().getInt(game::keys::kCurrentLevel);
  eng::GameObject* level =
      entry(levelsArray, currentLevel, "levelsArray", game::keys::kCurrentLevel);
  if (!level) return;  // no placement, reward stays 0
  levelPlayed_ = currentLevel;
  level->setActive(true);
  // The start spot, heading and reward are the level's own numbers, from its level file.
  LevelData* data = level->getComponent<LevelData>();
  if (!data) {
    eng::Log::error("GAME: level " + std::to_string(currentLevel) + " (\"" + level->path() +
                    "\") has no LevelData; the vehicle stays where it is and the level pays 0");
    return;
  }
  levelData_ = data;
  tally_ = level->getComponent<LevelTally>();
  if (eng::GameObject* c = car.get()) {
    c->transform().setPosition(data->worldStart());
    c->transform().setLocalEulerAngles({0.f, data->worldStartYaw(), 0.f});
  }
  levelScore = data->reward;
  game::announceLevelStart(engine());
}

// The balance is read again each frame, so coins added by an ending appear without any call to
// refresh the text.
void GameManager::update() {
  if (auto* t = scoreText.get())
    t->setText(std::to_string(engine().prefs().getInt(game::keys::kTotalScore)));
}

// Falls back to the video ad when no mediation interstitial is ready. Without an ads object the
// ending simply goes on.
void GameManager::showEndInterstitial() {
  game::AdsCalls* a = game::adsFor("the level-end interstitial");
  if (!a) return;
  if (a->IsMediationInterstitialReady())
    a->ShowInterstitial_Mediation();
  else
    a->ShowVideoAd();
}

// A level has one ending. A second Complete() or Fail() (park pressed again within the completion
// second, a fail relay touched after the win) would pay the reward twice or show both panels, so
// it is ignored whole, its clip included.
void GameManager::Complete() {
  if (levelEnded_) return;
  levelEnded_ = true;
  levelWon_ = true;
  endingFrozeTime_ = true;
  run_ = measureRun();
  engine().time().setTimeScale(0.f);
  freeze(car);
  game::announceLevelEnd(engine());
  showAdCom = true;
  startRoutine(CompleteFunc());
}

eng::Routine GameManager::CompleteFunc() {
  if (fetchIsCompleted)
    interestial_comp = game::readRemoteFlag(engine(), game::remote_keys::kInterstitialWin);
  if (showAdCom && interestial_comp) {
    showEndInterstitial();
    showAdCom = false;
  }
  if (auto* m = backGroundMusic.get()) m->playOneShot(winClip);

  co_await eng::WaitRealtime{1.f};

  engine().audio().setListenerVolume(0.f);
  setActive(pauseButton, false);
  auto& prefs = engine().prefs();
  if (currentLevel >= 0 && currentLevel < kLastLevel) {
    currentLevel += 1;
    prefs.setInt(game::keys::kCurrentLevel, currentLevel);
    prefs.setInt(game::keys::unlockedLevel(currentLevel), 1);
  } else {
    // The last level has no next one; a stored index outside the levels (a store edited by hand)
    // is not a level whose successor could be unlocked.
    if (currentLevel != kLastLevel)
      eng::Log::error("GAME: \"" + std::string(game::keys::kCurrentLevel) + "\" is " +
                      std::to_string(currentLevel) + ", outside 0 to " +
                      std::to_string(kLastLevel) + "; the completion unlocks nothing");
    setActive(nextBtn, false);
  }
  setActive(completePanel, true);
  setActive(gamePlayPanel, false);
  const int total = game::addCoins(prefs, levelScore);
  eng::Log::info("total score is: " + std::to_string(total));
  if (const LevelData* data = levelData_.get();
      data && levelPlayed_ >= 0 && levelPlayed_ <= kLastLevel)
    medals::storeBest(prefs, levelPlayed_, medals::earned(data->par(), run_), run_.seconds);
}

// The bay is the finish pad nearest the car, as a level may have more than one; a level without
// one has no precision to measure.
medals::Run GameManager::measureRun() const {
  medals::Run r;
  r.offset = r.angle = std::numeric_limits<float>::infinity();
  const LevelData* data = levelData_.get();
  if (!data) return r;
  r.seconds = data->elapsed();
  if (const LevelTally* tally = tally_.get()) {
    r.touches = tally->touches();
    r.coins = tally->coins();
    r.coinsTotal = tally->coinsTotal();
  }
  const eng::GameObject* c = car.get();
  if (!c) return r;
  for (const CheckCompletion* pad : data->gameObject().getComponentsInChildren<CheckCompletion>()) {
    float offset = 0.f, angle = 0.f;
    medals::precision(c->transform().position(), c->transform().forward(),
                      pad->transform().position(), pad->transform().forward(), offset, angle);
    if (offset < r.offset) r.offset = offset, r.angle = angle;
  }
  return r;
}

void GameManager::Fail() {
  if (levelEnded_) return;
  levelEnded_ = true;
  failReason_ = pendingReason_ ? *pendingReason_ : std::string();
  freeze(car);
  game::announceLevelEnd(engine());
  showAd = true;
  startRoutine(FailFunc());
}

eng::Routine GameManager::FailFunc() {
  if (fetchIsCompleted)
    interestial_fail = game::readRemoteFlag(engine(), game::remote_keys::kInterstitialFail);
  if (auto* m = backGroundMusic.get()) m->playOneShot(crashClip);

  // Counts game time, so the world moves on for half a second after the crash, and a pause holds
  // the wait up.
  co_await eng::WaitSeconds{0.5f};

  // From here on the failure is final for the clock: Resumegame returns at once and exitPauseLater
  // leaves time frozen.
  endingFrozeTime_ = true;
  engine().time().setTimeScale(0.f);
  engine().audio().setListenerVolume(0.f);
  if (showAd && interestial_fail) {
    showEndInterstitial();
    showAd = false;
  }
  setActive(pauseButton, false);
  setActive(failedPanel, true);
  setActive(gamePlayPanel, false);
}

void GameManager::failBecause(const std::string& reason) {
  withReason(reason, [this] { Fail(); });
}

void GameManager::raiseFor(const eng::Event& event, const std::string& reason) {
  withReason(reason, [&event] { event.invoke(); });
}

// The cause holds only while `act` runs: a listener that re-raises another named event sees that
// one's, and the outer cause is back afterwards.
void GameManager::withReason(const std::string& reason, const std::function<void()>& act) {
  const std::string* outer = pendingReason_;
  pendingReason_ = &reason;
  act();
  pendingReason_ = outer;
}

void GameManager::Next() {
  if (game::AdsCalls* a = game::adsFor("HideMedRectangle_Mediation"))
    a->HideMedRectangle_Mediation();
  engine().scenes().load(game::scenes::kGamePlay);
}

// The rectangle ad that Pause may have shown can still be up when the player leaves from the pause
// panel, so it is hidden before the load. After a failure the stored level is unchanged and the
// same one is played again.
void GameManager::Retry() {
  if (game::AdsCalls* a = game::adsFor("HideMedRectangle_Mediation"))
    a->HideMedRectangle_Mediation();
  engine().scenes().load(game::scenes::kGamePlay);
}

void GameManager::Replay() {
  if (levelPlayed_ >= 0 && levelPlayed_ <= kLastLevel)
    engine().prefs().setInt(game::keys::kCurrentLevel, levelPlayed_);
  Retry();
}

void GameManager::Home() {
  if (game::AdsCalls* a = game::adsFor("HideMedRectangle_Mediation"))
    a->HideMedRectangle_Mediation();
  engine().scenes().load(game::scenes::kMainMenu);
}

// Pausing once an ending has begun would stack the pause panel on the end panel, so it is ignored
// from then on. Resume still works until the ending itself has frozen time: a failure that began
// while paused (the countdown ran out) waits in game time, and only a resume lets it reach its
// panel.
void GameManager::Pause() {
  if (levelEnded_) return;
  PlaySound();
  if (fetchIsCompleted)
    mRec_pause_bool = game::readRemoteFlag(engine(), game::remote_keys::kMRecPause);
  if (mRec_pause_bool)
    if (game::AdsCalls* a = game::adsFor("ShowMedRectangle_Mediation"))
      a->ShowMedRectangle_Mediation();
  engine().time().setTimeScale(0.f);
  setActive(pausePanel, true);
  setActive(gamePlayPanel, false);
  isResume = false;
  ++pauses_;
}

void GameManager::Resumegame() {
  if (endingFrozeTime_) return;
  if (game::AdsCalls* a = game::adsFor("HideMedRectangle_Mediation"))
    a->HideMedRectangle_Mediation();
  PlaySound();
  engine().time().setTimeScale(1.f);
  // A car paused in reverse has the gear applied again after time restarts. isResume is raised
  // first, so it is already true while GearDir runs; in drive or park it stays false, as Pause
  // left it.
  if (game::DashboardButton* gear = gear_UI.get();
      gear && gear->gearDirection == game::DashboardButton::kReverse) {
    isResume = true;
    gear->GearDir(game::DashboardButton::kReverse);
  }
  setActive(pausePanel, false);
  setActive(gamePlayPanel, true);
}

void GameManager::Controllersel(int index) {
  if (index < 0 || index >= game::kControlSchemeCount) return;
  // Each pick takes the next number, passed along with the counter. A message whose number no
  // longer equals the counter belongs to an earlier pick.
  const unsigned mine = ++controlTextGeneration_;
  startRoutine(game::controllerMessage(controllersel, index, controlTextGeneration_, mine));
}

void GameManager::ExitPauseOnControllSel() {
  PlaySound();
  startRoutine(exitPauseLater(pauses_));
}

// The return belongs to the pause it was chosen in: after a resume and a new pause within the
// second, it would end a pause the player has just asked for.
eng::Routine GameManager::exitPauseLater(unsigned pause) {
  co_await eng::WaitRealtime{1.f};
  if (endingFrozeTime_ || pause != pauses_) co_return;
  engine().time().setTimeScale(1.f);
  setActive(pausePanel, false);
  setActive(gamePlayPanel, true);
}

void GameManager::applySwitch(eng::Toggle* toggle, std::string_view key, eng::AudioSource* source,
                              float onVolume) {
  // The pause screen's switches change on a click, so a missing one is worth a line.
  if (!game::applySwitch(engine().prefs(), toggle, key, source, onVolume))
    eng::Log::error("GAME: the " + std::string(key) +
                    " toggle is not set; the switch is unchanged");
}

void GameManager::OnMusicChange() {
  applySwitch(musicToggle.get(), game::keys::kMusic, backGroundMusic.get(), musicVol);
}

void GameManager::OnSoundChange() {
  applySwitch(soundToggle.get(), game::keys::kSound, sound.get(), soundVol);
}

// Plays at the source's own volume, so it is silent while the sound switch is off.
void GameManager::PlaySound() {
  if (auto* s = sound.get()) s->play();
}

}  // namespace Managers
