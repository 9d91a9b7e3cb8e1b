#pragma once
// A print target that logs only and fails as a broken printer does (error
// 482) when it is asked to draw a chosen text or to begin a new page.
#include <QString>
#include <memory>

#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"

namespace vx::reports::testing {

struct PrinterFault {
  QString failOnText;  // the text whose drawing fails (empty: none)
  bool failOnNewPage = false;
  int failures = 0;  // how many times it failed
  bool once = true;  // fail only the first time
};

inline print::PrintTarget FailingTarget(std::shared_ptr<PrinterFault> fault) {
  class Sink final : public print::DocumentSink {
   public:
    explicit Sink(std::shared_ptr<PrinterFault> f) : f_(std::move(f)) {}
    void Text(double, double, const QString& text, double, bool, const QString&) override {
      if (!f_->failOnText.isEmpty() && text == f_->failOnText) Fail();
    }
    void Line(double, double, double, double, int) override {}
    void NewPage(const print::PageSetup&) override {
      if (f_->failOnNewPage) Fail();
    }
    void End() override {}
    void Discard() override {}

   private:
    void Fail() {
      if (f_->once && f_->failures > 0) return;
      ++f_->failures;
      throw print::PrintError(print::kPrinterError, "printer off");
    }
    std::shared_ptr<PrinterFault> f_;
  };
  return {.probe = [] { return print::PrinterStatus::Ready; },
          .open = [fault](const print::PageSetup&) -> std::unique_ptr<print::DocumentSink> {
            return std::make_unique<Sink>(fault);
          }};
}

}  // namespace vx::reports::testing
