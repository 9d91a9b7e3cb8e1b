// What the panel link reads from a panel: type-11 replies (CRC-8, the
// scrambler's reverse, status, answer code, the identifier) and type-17
// replies (check byte, acknowledgement, echo), and the dates of both
// families' log records. The first input byte picks
// the reader and the pending command, the rest is the reply. A decoded
// reply must still be the frame it came in as (same length), and an
// identifier is read only from a reply long enough to hold it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "links/log_record.h"
#include "links/panel_frames.h"
#include "model/check_tables.h"

namespace links = vx::links;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const links::Bytes reply(data + 1, data + size);
  const auto& table = vx::model::ScrambleTableValues();
  if (selector & 1) {
    const links::OlminReply r = links::DecodeOlminReply(reply, table);
    if (r.fault == links::ReplyFault::None && r.frame.size() != reply.size()) {
      std::fprintf(stderr, "panel_replies: a decoded reply changed its length\n");
      std::abort();
    }
    if (r.identity && reply.size() < 94) {
      std::fprintf(stderr, "panel_replies: an identifier read past the body\n");
      std::abort();
    }
    links::Bytes copy = reply;
    (void)links::DescrambleReply(copy, table);
    for (int type : {11, 17}) {
      try {
        const double date = links::LogReplyDate(reply, type);
        if (date < 0) {
          std::fprintf(stderr, "panel_replies: a log date before 1900\n");
          std::abort();
        }
      } catch (const links::FrameError&) {
        // too short for the date: refused, never read past
      }
    }
  } else {
    static const int kPending[] = {0, 1, 2, 3, 4, 6, 8, 22};
    const int pending = kPending[(selector >> 1) % 8];
    const links::Bytes sent = links::BuildSumFrame(pending, {1, 2, 3, 4});
    (void)links::JudgePeltanReply(reply, sent, pending);
    (void)links::JudgePeltanReply(reply, {}, pending);
  }
  return 0;
}
