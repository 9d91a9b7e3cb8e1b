// One exchange with the devices at a time (exchange_claim.h).
#include "library/exchange_claim.h"

#include "library/window_lock.h"
#include "platform/ui/message_box.h"

namespace vx::library {

namespace {

// The name of the exchange that holds the devices; empty when none does.
QString& Running() {
  // One name for the whole program; an empty name is what marks the devices free.
  static QString running;
  return running;
}

}  // namespace

ExchangeClaim& ExchangeClaim::operator=(ExchangeClaim&& other) noexcept {
  if (this != &other) {
    // The claim being overwritten first gives back its own devices and share; `other` is left
    // holding nothing, so its destructor does nothing.
    Release();
    held_ = std::exchange(other.held_, false);
    lock_ = std::move(other.lock_);
  }
  return *this;
}

void ExchangeClaim::Release() {
  if (!held_) return;
  // Cleared first, so a second Release returns at once.
  held_ = false;
  Running().clear();
  lock_.Release();
}

ExchangeClaim ClaimExchange(const QString& what) {
  ExchangeClaim claim;
  if (ExchangeUnderWay()) {
    RefuseExchange();
    return claim;
  }
  // An empty `what` gets a default name, since an empty name would read as no exchange.
  Running() = what.isEmpty() ? QStringLiteral("обмен данными с устройством") : what;
  claim.held_ = true;
  claim.lock_ = HoldMainWindow();
  return claim;
}

bool ExchangeUnderWay() { return !Running().isEmpty(); }

QString ExchangeUnderWayName() { return Running(); }

QString ExchangeRefusalText(const QString& running) {
  return QStringLiteral("Выполняется ") + running +
         QStringLiteral(". Другой обмен с устройствами сейчас невозможен: дождитесь окончания и повторите команду.");
}

void RefuseExchange() { ui::MsgBox(ExchangeRefusalText(ExchangeUnderWayName()), ui::vbExclamation); }

}  // namespace vx::library
