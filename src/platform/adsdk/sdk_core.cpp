/*
 * Simulates the ad network and keeps track of what is on screen: at most one full-screen ad, and a
 * list of banners. request() queues work under mutex_, and a worker thread picks the requests that
 * are due, by real time or on command, decides their outcome and posts their completions to the
 * main-thread queue. advance(), completeAll() and completeOne() send such commands and wait for
 * the worker to carry them out. The presentation and banner methods take no lock, so they belong
 * to the main thread; ad events go through the same queue.
 */
#include "platform/adsdk/sdk_core.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/adsdk/banner_view.h"
#include "platform/adsdk/full_screen_ads.h"

namespace stopline::adsdk::detail {
namespace {

// The driven clock sums many frame deltas; a request due at 0.5 s must fall due on the frame
// that reaches 0.5 s even when the sum of the deltas lands a hair below it.
constexpr double kDueSlack = 1e-9;

double clampSeconds(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

}  // namespace

SdkCore::SdkCore(engine::MainThreadQueue& queue) : queue_(queue) {
  // Started in the body, when every member is constructed, because run() uses them at once.
  worker_ = std::thread([this] { run(); });
}

SdkCore::~SdkCore() { shutdown(); }

void SdkCore::shutdown() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the worker cannot miss it between testing stop_ and starting to
    // wait.
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Declared outside the locked scope, so the unanswered completions, and the ads or banners they
  // hold, are destroyed after mutex_ is released.
  std::vector<Request> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(pending_);
  }
}

// ---------------------------------------------------------------------------------------------
// Network

uint64_t SdkCore::request(std::optional<AdFormat> format, std::string adUnitId, Completion completion) {
  if (format) countLoad(*format);
  uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextRequestId_++;
    // Initialisation is answered at once; loads take the network's time.
    const double seconds = format ? clampSeconds(settings_.loadSeconds) : 0.0;
    Request request;
    request.id = id;
    request.format = format;
    request.adUnitId = std::move(adUnitId);
    // Both due times are stamped, so a pending request keeps a usable one when setNetwork()
    // switches the clock. With drivenNow_ at 2.0 and a 0.5 s load, dueDriven is 2.5.
    request.dueDriven = drivenNow_ + seconds;
    request.dueReal =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds));
    request.completion = std::move(completion);
    pending_.push_back(std::move(request));
  }
  wake_.notify_all();
  return id;
}

void SdkCore::setNetwork(const NetworkSettings& settings) {
  {
    std::lock_guard lock(mutex_);
    settings_ = settings;
  }
  // Under the driven clock the worker may be in an open-ended wait, and it has to look at the new
  // settings.
  wake_.notify_all();
}

NetworkSettings SdkCore::network() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void SdkCore::advance(double seconds) {
  Command command;
  {
    std::lock_guard lock(mutex_);
    if (settings_.clock != NetworkClock::Driven) return;
    drivenNow_ += clampSeconds(seconds);
    const bool anyDue = std::any_of(pending_.begin(), pending_.end(),
                                    [&](const Request& r) { return r.dueDriven <= drivenNow_ + kDueSlack; });
    if (!anyDue) return;
    command.kind = Command::Kind::DueBy;
    command.dueBy = drivenNow_;
  }
  // sendCommand() locks mutex_ itself, so the scope above has to end first. When it returns, the
  // due completions are already queued, unless the core is stopping.
  sendCommand(command);
}

double SdkCore::networkTime() const {
  std::lock_guard lock(mutex_);
  return drivenNow_;
}

std::vector<PendingRequest> SdkCore::pending() const {
  std::lock_guard lock(mutex_);
  std::vector<PendingRequest> out;
  for (const auto& r : pending_) out.push_back({r.id, r.format, r.adUnitId});
  return out;
}

size_t SdkCore::completeAll() {
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return 0;
  }
  Command command;
  command.kind = Command::Kind::All;
  return sendCommand(command);
}

bool SdkCore::completeOne(uint64_t id, bool filled) {
  {
    std::lock_guard lock(mutex_);
    if (std::none_of(pending_.begin(), pending_.end(), [&](const Request& r) { return r.id == id; }))
      return false;
  }
  Command command;
  command.kind = Command::Kind::One;
  command.id = id;
  command.filled = filled;
  // With the real clock the worker may answer the request between the check above and the command;
  // the count is then 0 and the result false.
  return sendCommand(command) == 1;
}

size_t SdkCore::sendCommand(Command command) {
  std::unique_lock lock(mutex_);
  command.seq = nextCommandSeq_++;
  const uint64_t seq = command.seq;
  commands_.push_back(command);
  wake_.notify_all();
  // Waits until the worker has posted the completions, or the core stops. The sequence number
  // tells the end of this command from that of an earlier one.
  answered_.wait(lock, [&] { return lastCommandDone_ >= seq || stop_; });
  return lastCommandDone_ >= seq ? lastCommandAnswered_ : 0;
}

std::optional<AdError> SdkCore::outcome(const Request& request, std::optional<bool> filledOverride) const {
  if (!request.format) return std::nullopt;  // initialisation always succeeds
  if (request.adUnitId.empty())
    return AdError(AdErrorCode::InvalidRequest, "Invalid request: the ad unit ID is empty.");
  // completeOne() passes its own choice, which wins over settings_.fill but not over the empty-id
  // check above.
  if (!filledOverride.value_or(settings_.fill)) return AdError(AdErrorCode::NoFill, "No fill.");
  return std::nullopt;
}

// Takes the selected requests out of pending_ and decides their outcomes; the caller holds mutex_.
// Without a command it selects by real time.
std::vector<SdkCore::Answer> SdkCore::takeAnswers(const Command* command) {
  const auto now = std::chrono::steady_clock::now();
  auto selected = [&](const Request& r) {
    if (!command) return r.dueReal <= now;
    switch (command->kind) {
      case Command::Kind::DueBy: return r.dueDriven <= command->dueBy + kDueSlack;
      case Command::Kind::All: return true;
      case Command::Kind::One: return r.id == command->id;
    }
    return false;
  };

  std::vector<Request> taken;
  std::vector<Request> kept;
  for (auto& r : pending_) (selected(r) ? taken : kept).push_back(std::move(r));
  pending_.swap(kept);

  // Answer in the order the requests fell due on the clock in force, then in request order.
  const bool driven = settings_.clock == NetworkClock::Driven;
  // One call may take several requests: with driven due times 0.5 and 0.3, the 0.3 one is answered
  // first even if it was requested later.
  std::stable_sort(taken.begin(), taken.end(), [&](const Request& a, const Request& b) {
    if (driven ? a.dueDriven != b.dueDriven : a.dueReal != b.dueReal)
      return driven ? a.dueDriven < b.dueDriven : a.dueReal < b.dueReal;
    return a.id < b.id;
  });

  std::optional<bool> filledOverride;
  if (command && command->kind == Command::Kind::One) filledOverride = command->filled;
  std::vector<Answer> answers;
  answers.reserve(taken.size());
  for (auto& r : taken) {
    auto error = outcome(r, filledOverride);
    answers.push_back({std::move(r), std::move(error)});
  }
  return answers;
}

// The worker: answers the main thread's commands, and with the real clock every request whose
// time has come. Completions are posted to the main-thread queue outside the lock.
void SdkCore::run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    std::optional<Command> command;
    // Commands come first and are obeyed with either clock. Each wait is followed by a fresh look
    // at all the conditions, so a spurious wake-up does no harm.
    if (!commands_.empty()) {
      command = commands_.front();
      commands_.pop_front();
    } else if (settings_.clock != NetworkClock::Real) {
      wake_.wait(lock);
      continue;
    }

    auto answers = takeAnswers(command ? &*command : nullptr);
    if (!command && answers.empty()) {
      if (pending_.empty()) {
        wake_.wait(lock);
      } else {
        auto next =
            std::min_element(pending_.begin(), pending_.end(), [](const Request& a, const Request& b) {
              return a.dueReal < b.dueReal;
            })->dueReal;
        wake_.wait_until(lock, next);
      }
      continue;
    }

    const size_t count = answers.size();
    lock.unlock();
    for (auto& answer : answers) {
      queue_.post([completion = std::move(answer.request.completion), error = std::move(answer.error)] {
        completion(error);
      });
    }
    answers.clear();
    lock.lock();

    // Reported after the posts, so a sender that wakes finds its completions in the queue.
    if (command) {
      lastCommandDone_ = command->seq;
      lastCommandAnswered_ = count;
      answered_.notify_all();
    }
  }
  // Frees a sender whose command was still waiting when stop_ was set.
  answered_.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Full-screen presentation

void SdkCore::present(const std::shared_ptr<FullScreenAd>& ad) {
  // A refused show changes no state: an ad turned down because of the background or another ad on
  // screen stays Loaded and can be shown later.
  std::optional<AdError> error;
  switch (ad->state_) {
    case FullScreenAd::State::Loaded: break;
    case FullScreenAd::State::Showing:
    case FullScreenAd::State::Spent:
      error = AdError(AdErrorCode::AlreadyUsed, "The ad has already been shown.");
      break;
    default: error = AdError(AdErrorCode::NotReady, "The ad is not ready."); break;
  }
  if (!error && appState == AppState::Background)
    error = AdError(AdErrorCode::AppNotInForeground,
                    "The ad can not be shown when the app is not in the foreground.");
  if (!error && showing_)
    error = AdError(AdErrorCode::AnotherAdShowing, "Another full-screen ad is already showing.");
  if (error) {
    postFailure(ad, std::move(*error));
    return;
  }

  ad->state_ = FullScreenAd::State::Showing;
  auto presentation = std::make_shared<Presentation>();
  presentation->paid = paidValue;
  showing_ = Showing{ad, presentation, false};
  // Both captures matter: the ad stays alive until its events run, and the shared presentation
  // lets failShowing() cancel the opening events if it is called before the queue reaches them.
  // The paid value was copied above, so later changes to paidValue do not reach this showing.
  queue_.post([ad, presentation] {
    if (!presentation->failed) ad->raisePresented(presentation->paid);
  });
}

void SdkCore::postFailure(const std::shared_ptr<FullScreenAd>& ad, AdError error) {
  queue_.post([ad, error = std::move(error)] { ad->raiseFailedToPresent(error); });
}

std::optional<ShowingAd> SdkCore::showing() const {
  if (!showing_) return std::nullopt;
  const auto& ad = *showing_->ad;
  return ShowingAd{ad.format(), ad.adUnitId(), ad.rewardable(), showing_->rewardEarned};
}

bool SdkCore::closeShowing() {
  if (!showing_) return false;
  auto ad = std::move(showing_->ad);
  // Cleared before the event runs, so a close handler can already show the next ad.
  showing_.reset();
  ad->state_ = FullScreenAd::State::Spent;
  queue_.post([ad] { ad->raiseClosed(); });
  return true;
}

bool SdkCore::earnReward() {
  if (!showing_ || !showing_->ad->rewardable() || showing_->rewardEarned) return false;
  showing_->rewardEarned = true;
  // The reward is copied now, so a later change to it does not affect the queued event.
  queue_.post([ad = showing_->ad, reward = reward] { ad->raiseReward(reward); });
  return true;
}

bool SdkCore::failShowing(std::string message) {
  if (!showing_) return false;
  auto ad = std::move(showing_->ad);
  // The opening callback sees this if it is still queued; if it has already run, the failure event
  // simply follows it.
  showing_->presentation->failed = true;
  showing_.reset();
  ad->state_ = FullScreenAd::State::Spent;
  postFailure(ad, AdError(AdErrorCode::PresentationFailed, std::move(message)));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Banners

uint64_t SdkCore::addBanner(std::shared_ptr<BannerView> banner) {
  banners_.push_back(std::move(banner));
  return nextBannerSerial_++;
}

void SdkCore::removeBanner(const BannerView* banner) {
  auto it = std::find_if(banners_.begin(), banners_.end(), [&](const auto& b) { return b.get() == banner; });
  if (it == banners_.end()) return;
  auto keep = std::move(*it);  // released after the list is consistent again
  banners_.erase(it);
}

std::vector<BannerInfo> SdkCore::banners() const {
  std::vector<BannerInfo> out;
  for (const auto& b : banners_) {
    BannerInfo info;
    info.serial = b->serial();
    info.position = b->position();
    info.size = b->size().kind();
    info.adUnitId = b->adUnitId();
    info.loaded = b->isLoaded();
    info.visible = b->isVisible();
    info.sizeDp = b->size().resolve(screen);
    // A standard 320x50 dp banner at density 2 is 640x100 px. On a 1920x1080 screen that gives
    // right = 1280 and bottom = 980, so Bottom lands at x 640, y 980.
    info.sizePx = {static_cast<int>(std::lround(info.sizeDp.width * screen.density)),
                   static_cast<int>(std::lround(info.sizeDp.height * screen.density))};
    const int w = info.sizePx.width;
    const int h = info.sizePx.height;
    const int right = screen.widthPx - w;
    const int bottom = screen.heightPx - h;
    switch (info.position) {
      case AdPosition::Top: info.rect = {right / 2, 0, w, h}; break;
      case AdPosition::Bottom: info.rect = {right / 2, bottom, w, h}; break;
      case AdPosition::TopLeft: info.rect = {0, 0, w, h}; break;
      case AdPosition::TopRight: info.rect = {right, 0, w, h}; break;
      case AdPosition::BottomLeft: info.rect = {0, bottom, w, h}; break;
      case AdPosition::BottomRight: info.rect = {right, bottom, w, h}; break;
    }
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace stopline::adsdk::detail
