// The command registry: one owner per command, fallbacks that give way to
// the owner whatever the order of registration.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/command_registry.h"

namespace vx::core {
namespace {

namespace command = model::command;

// Returns "none" when Find gives a null handler, otherwise calls the handler and returns "ran", so
// a test can compare the outcome as one string.
std::string RunIn(const CommandRegistry& commands, model::CommandId id) {
  const CommandRegistry::Handler* handler = commands.Find(id);
  if (!handler) return "none";
  (*handler)();
  return "ran";
}

TEST(CommandRegistry, TheOwnerWinsOverTheFallbackInEitherOrder) {
  // Runs the same registrations in both orders, so the owner of Delete has to win whether its
  // fallback came before or after it.
  for (bool ownerFirst : {true, false}) {
    SCOPED_TRACE(ownerFirst ? "owner first" : "fallback first");
    CommandRegistry commands;
    std::vector<std::string> ran;
    auto owner = [&] { commands.Register(command::Context(model::cmd::Delete), [&] { ran.push_back("owner"); }); };
    auto fallback = [&] {
      commands.RegisterFallback(command::Context(model::cmd::Delete), [&] { ran.push_back("fallback"); });
      commands.RegisterFallback(command::Context(model::cmd::Print), [&] { ran.push_back("print fallback"); });
    };
    if (ownerFirst) {
      owner();
      fallback();
    } else {
      fallback();
      owner();
    }
    (*commands.Find(command::Context(model::cmd::Delete)))();
    (*commands.Find(command::Context(model::cmd::Print)))();
    // Delete runs only its owner; Print has no owner, so its fallback runs.
    EXPECT_EQ(ran, (std::vector<std::string>{"owner", "print fallback"}));
    EXPECT_TRUE(commands.HasOwner(command::Context(model::cmd::Delete)));
    EXPECT_FALSE(commands.HasOwner(command::Context(model::cmd::Print)));
    // Delete appears once although it has both an owner and a fallback.
    EXPECT_EQ(commands.Commands(), (std::vector<model::CommandId>{command::Context(model::cmd::Delete),
                                                                  command::Context(model::cmd::Print)}));
  }
}

TEST(CommandRegistry, ACommandHasOneOwnerAndAnUnknownOneNoHandler) {
  CommandRegistry commands;
  commands.Register(command::BackupDatabase, [] {});
  // A second owner for the same command throws.
  EXPECT_THROW(commands.Register(command::BackupDatabase, [] {}), std::logic_error);
  // A null handler throws too and leaves CompactDatabase with no handler, as the "none" below
  // shows.
  EXPECT_THROW(commands.Register(command::CompactDatabase, nullptr), std::logic_error);
  EXPECT_EQ(RunIn(commands, command::BackupDatabase), "ran");
  EXPECT_EQ(RunIn(commands, command::CompactDatabase), "none");
  EXPECT_EQ(RunIn(commands, command::Find(model::cls::Key)), "none");
  EXPECT_EQ(commands.Commands(), std::vector<model::CommandId>{command::BackupDatabase});
}

TEST(CommandRegistry, AnotherWindowRunsTheHandlerOfTheActiveRegistry) {
  // With no active registry set, RunCommand reports false.
  EXPECT_FALSE(RunCommand(command::WeekSchedule));  // nothing resolved yet
  CommandRegistry commands;
  int ran = 0;
  commands.Register(command::WeekSchedule, [&] { ++ran; });
  SetActiveCommands(&commands);
  EXPECT_TRUE(RunCommand(command::WeekSchedule));
  // The active registry has no handler for HolidaySchedule, so this is false and nothing runs.
  EXPECT_FALSE(RunCommand(command::HolidaySchedule));
  SetActiveCommands(nullptr);
  EXPECT_FALSE(RunCommand(command::WeekSchedule));
  // Only the one run while the registry was active is counted.
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace vx::core
