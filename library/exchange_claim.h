#pragma once
// One exchange with the devices at a time.
//
// Every command that starts an exchange with a device claims the devices
// first: a panel over its COM port (programming, its event log read or
// cleared, its identity, each with the search for its port), the USB
// programmer (a transfer either way, with its port search), the key window
// (a key read or written, with the USB reader's port search), and the
// settings file's export, which marks a panel written as a transfer does.
// While a claim is held every other claim is refused: the command tells the
// user what runs and sends nothing. A claim also keeps a share of the main
// window's lock (HoldMainWindow) until it is given back, so closing a card or
// a log window never gives the tree and the menus back while an exchange
// runs, and the claim's end gives back only its own share: a card still in
// edit mode keeps the main window locked.
#include <QString>
#include <utility>

#include "core/context_services.h"

namespace vx::library {

class ExchangeClaim {
 public:
  ExchangeClaim() = default;  // holds nothing
  ~ExchangeClaim() { Release(); }
  ExchangeClaim(ExchangeClaim&& other) noexcept
      : held_(std::exchange(other.held_, false)), lock_(std::move(other.lock_)) {}
  ExchangeClaim& operator=(ExchangeClaim&& other) noexcept;
  ExchangeClaim(const ExchangeClaim&) = delete;
  ExchangeClaim& operator=(const ExchangeClaim&) = delete;

  explicit operator bool() const { return held_; }
  // Gives the devices back and the claim's share of the main window's lock;
  // a claim given back or never held is left alone.
  void Release();

 private:
  friend ExchangeClaim ClaimExchange(const QString& what);
  bool held_ = false;
  core::MainWindowHold lock_;
};

// Claims the devices for the exchange `what` names, as the refusal of
// another command names it ("программирование прибора"). When an exchange
// holds them already, shows RefuseExchange's message and returns a claim
// that holds nothing.
ExchangeClaim ClaimExchange(const QString& what);

// Whether an exchange holds the devices, and its name.
bool ExchangeUnderWay();
QString ExchangeUnderWayName();

// The refusal of a command that would start an exchange while `running`
// runs, and showing it for the exchange under way (the warning icon, the
// program's title).
QString ExchangeRefusalText(const QString& running);
void RefuseExchange();

}  // namespace vx::library
