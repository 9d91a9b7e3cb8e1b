#pragma once
// A print target that logs only and fails as a broken printer does (error
// 482) when it is asked to draw a chosen text, to begin a new page (any, or
// the one of a chosen number) or to send the finished job; it counts what it
// was still asked to do after it failed.
#include <QString>
#include <memory>

#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"

namespace vx::reports::testing {

struct PrinterFault {
  QString failOnText;  // the text whose drawing fails (empty: none)
  bool failOnNewPage = false;
  int refusePage = 0;         // the first page whose beginning fails, and every later one (0: none)
  bool failOnEnd = false;     // the job fails when the document ends
  int failures = 0;           // how many times it failed
  bool once = true;           // fail only the first time
  int askedAfterFailure = 0;  // texts, lines and pages asked for after a failure
};

inline print::PrintTarget FailingTarget(std::shared_ptr<PrinterFault> fault) {
  class Sink final : public print::DocumentSink {
   public:
    explicit Sink(std::shared_ptr<PrinterFault> f) : f_(std::move(f)) {}
    void Text(double, double, const QString& text, double, bool, const QString&) override {
      Asked();
      if (!f_->failOnText.isEmpty() && text == f_->failOnText) Fail();
    }
    void Line(double, double, double, double, int) override { Asked(); }
    void NewPage(const print::PageSetup&) override {
      Asked();
      ++page_;
      if (f_->failOnNewPage || (f_->refusePage > 0 && page_ >= f_->refusePage)) Fail();
    }
    void End() override {
      if (f_->failOnEnd) Fail();
    }
    void Discard() override {}

   private:
    void Asked() {
      if (f_->failures > 0) ++f_->askedAfterFailure;
    }
    void Fail() {
      if (f_->once && f_->failures > 0) return;
      ++f_->failures;
      throw print::PrintError(print::kPrinterError, "printer off");
    }
    std::shared_ptr<PrinterFault> f_;
    int page_ = 1;
  };
  return {.probe = [] { return print::PrinterStatus::Ready; },
          .open = [fault](const print::PageSetup&) -> std::unique_ptr<print::DocumentSink> {
            return std::make_unique<Sink>(fault);
          }};
}

}  // namespace vx::reports::testing
