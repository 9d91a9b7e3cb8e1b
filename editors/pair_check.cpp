/*
 * Decides what a zone save must do to the partner loop of a paired fire loop, then writes it.
 * PlanPairedLoop reads the zone's stored image and the partner's row from LocalBase and returns a
 * plan holding the partner's code, its new image or partition, and the question to ask.
 * ApplyPairPlan performs that plan with one UPDATE, so the caller asks the question and then
 * applies the plan inside its own save.
 */
#include "editors/pair_check.h"

#include "core/shared_state.h"
#include "forms/parameters.h"
#include "platform/db/recordset.h"

namespace vx::editors {

namespace {

using vx::db::Recordset;
using vx::db::Value;

std::string Num(std::int64_t n) { return std::to_string(n); }

// A NULL image or one that cannot be read as bytes becomes empty, which makes StoredTactic return
// -1 instead of throwing.
model::Image ImageOf(const Value& v) {
  if (v.IsNull()) return {};
  try {
    return v.AsBytes();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// Example: 3 pairs with 4 and 4 with 3.
int PairedLoopNumber(int n) { return n % 2 != 0 ? n + 1 : n - 1; }

bool PanelPairsLoops(int panelType) { return panelType == 10 || panelType == 22; }

int StoredTactic(const model::Image& image) {
  const std::int16_t at = forms::GetParametrOffset(kLoopTacticParametr);
  // The tactic is the single byte at parameter 400's offset; a negative offset or an image too
  // short to hold it gives -1.
  if (at < 0 || static_cast<size_t>(at) >= image.size()) return -1;
  return image[static_cast<size_t>(at)];
}

PairPlan PlanPairedLoop(const PairInput& in) {
  PairPlan plan;
  vx::db::Database& db = core::Shared().LocalBase;
  const bool joining = in.type == kFireZoneType && in.tactic == kPairedTactic;
  bool leaving = false;
  // Leaving is judged from the stored image, not the card's, because the card's tactic may already
  // have been changed.
  if (!joining && in.loadedType == kFireZoneType && in.zone != 0) {
    Recordset own = db.OpenRecordset("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ=?", {in.zone});
    leaving = !own.Eof() && StoredTactic(ImageOf(own[0])) == kPairedTactic;
  }
  if (!joining && !leaving) return plan;
  const int p = PairedLoopNumber(in.number);
  Recordset partner = db.OpenRecordset("SELECT * FROM ЗОНА WHERE НОМЕР_ЗОНЫ=? AND КОД_ПРИБОРА=?", {p, in.panel});
  if (partner.Eof()) return plan;
  const std::int32_t code = partner["КОД_ЗОНЫ"].ToLong();
  // A partner that turns out to be the zone itself is ignored.
  if (code == in.zone) return plan;
  const std::int32_t partition = partner["КОД_РАЗДЕЛА"].IsNull() ? 0 : partner["КОД_РАЗДЕЛА"].ToLong();
  const int type = partner["КОД_ТЗ"].IsNull() ? 0 : partner["КОД_ТЗ"].ToLong();
  const int tactic = StoredTactic(ImageOf(partner["ДАННЫЕ"]));
  plan.partner = code;
  plan.partnerNumber = p;
  const std::string ps = Num(p);
  if (joining) {
    // The partner already agrees in partition, type and tactic, so nothing is done; the rest of
    // its image is not compared.
    if (partition == in.partition && type == kFireZoneType && tactic == kPairedTactic) return PairPlan{};
    plan.kind = PairPlan::Join;
    // The partner takes the card's whole image, tactic byte included.
    plan.image = in.image;
    plan.partition = in.partition;
    plan.question = "Данному ШС выбрана тактика работы в паре с ШС" + ps +
                    ", что требует уравнивания их параметров: для ШС" + ps +
                    " будут установлены такие же параметры, как для данного ШС, включая тип и принадлежность к "
                    "разделу.\r\nПродолжить выполнение?";
    return plan;
  }
  // A partner that is no longer a paired fire loop is left as it is.
  if (type != kFireZoneType || tactic != kPairedTactic) return PairPlan{};
  plan.kind = PairPlan::Leave;
  plan.image = ImageOf(partner["ДАННЫЕ"]);
  // Only the tactic byte is cleared; the partner's other parameters keep their stored values.
  plan.image[static_cast<size_t>(forms::GetParametrOffset(kLoopTacticParametr))] = 0;
  plan.question = "Данному ШС была установлена тактика работы в паре с ШС" + ps +
                  ", что требовало уравнивания их параметров. Если Вы намерены изменить тактику работы данного ШС, "
                  "то для ШС" +
                  ps + " тактика также будет изменена (2ИП).\r\nПродолжить выполнение?";
  return plan;
}

void ApplyPairPlan(const PairPlan& plan) {
  vx::db::Database& db = core::Shared().LocalBase;
  // A Join rewrites the partner's partition, type and image; a Leave rewrites only the image;
  // Nothing writes nothing.
  if (plan.kind == PairPlan::Join)
    db.Execute("UPDATE ЗОНА SET КОД_РАЗДЕЛА=?, КОД_ТЗ=?, ДАННЫЕ=? WHERE КОД_ЗОНЫ=?",
               {plan.partition, kFireZoneType, Value(plan.image), plan.partner});
  else if (plan.kind == PairPlan::Leave)
    db.Execute("UPDATE ЗОНА SET ДАННЫЕ=? WHERE КОД_ЗОНЫ=?", {Value(plan.image), plan.partner});
}

}  // namespace vx::editors
