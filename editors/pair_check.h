#pragma once
// Paired fire loops of panels of types 10 and 22: zone parameter 400 (the
// loop's tactic) at 2 ("2ИП") makes loop n work with its neighbour (n + 1
// for odd n, n - 1 for even n), and the two must then agree in type,
// partition and parameters. Before the zone card saves, the check plans
// what the partner needs and which question the user must answer; the plan
// is carried out inside the card's own save.
#include <cstdint>
#include <string>

#include "model/parameter_image.h"

namespace vx::editors {

inline constexpr std::int32_t kLoopTacticParametr = 400;
inline constexpr int kPairedTactic = 2;
inline constexpr int kFireZoneType = 2;

// The partner loop of loop n.
int PairedLoopNumber(int n);

// Whether the panel type pairs loops (10 and 22).
bool PanelPairsLoops(int panelType);

// What the card holds when OK or Apply is pressed.
struct PairInput {
  std::int32_t panel = 0;
  std::int32_t zone = 0;       // the zone's code (0: not stored yet)
  int number = 0;              // its loop number
  int type = 0;                // its type as chosen now
  int loadedType = 0;          // its type when the card was loaded
  std::int32_t partition = 0;  // its partition as chosen now
  int tactic = -1;             // the tactic chosen now (-1: no such parameter)
  model::Image image;          // its parameter image as it stands in the card
};

struct PairPlan {
  enum Kind { Nothing, Join, Leave } kind = Nothing;
  std::int32_t partner = 0;  // the partner's zone code
  int partnerNumber = 0;
  std::string question;        // asked before the save (title kPairTitle)
  model::Image image;          // Join: the partner's new image
  std::int32_t partition = 0;  // Join: the partner's new partition
};

inline constexpr char kPairTitle[] = "Изменение параметров зоны";

// Joining (the zone is now a fire loop with tactic 2): the partner, when
// it exists and differs in partition, type or tactic, is to take this
// loop's partition, fire type and image. Leaving (the zone was loaded as a
// fire loop with tactic 2 stored and is no longer one): the partner, when
// it is still a fire loop with tactic 2, is to lose its tactic. Nothing
// otherwise. Reads LocalBase.
PairPlan PlanPairedLoop(const PairInput& in);

// The tactic stored in a zone's image (-1 when the image is too short).
int StoredTactic(const model::Image& image);

// Writes the partner's change; the caller runs it in the transaction of its
// own save.
void ApplyPairPlan(const PairPlan& plan);

}  // namespace vx::editors
