// The loader's command: the program of the program folder, the firmware file
// and the port, passed as a list so no character of a path can split it.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "fwupdate/loader_command.h"
#include "support/print_qstring.h"

namespace vx::fwupdate {
namespace {

// One row of the table. The folder goes to LoaderProgram, and the file and port go to
// BuildLoaderCommand. Then come the expected program, the argument list and the quoted line; name
// labels the instantiated test.
struct CommandCase {
  const char* name;
  QString folder;
  QString file;
  int port;
  QString program;
  QStringList arguments;
  QString line;
};

class LoaderCommandTable : public ::testing::TestWithParam<CommandCase> {};

TEST_P(LoaderCommandTable, CarriesTheFileWholeAndThePortAsAnOption) {
  const CommandCase& c = GetParam();
  // None of these folders holds a loader, so LoaderProgram gives folder + "/flashrun" for each of
  // them.
  const auto command = BuildLoaderCommand(LoaderProgram(c.folder), c.file, c.port);
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->program, c.program);
  EXPECT_EQ(command->arguments, c.arguments);
  // The file is always one argument, even with spaces or a "-COM9" inside it, and the port is
  // always the separate option "-COM<n>". The line quotes the program and the file, and keeps
  // inner quotes as they are (see the "quotes" row). For the "root" row, "/" yields "/flashrun".
  EXPECT_EQ(LoaderCommandLine(*command), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderCommandTable,
    ::testing::Values(
        CommandCase{"plain",
                    "/opt/tool",
                    "/data/fw/new.qfw",
                    3,
                    "/opt/tool/flashrun",
                    {"/data/fw/new.qfw", "-COM3"},
                    R"("/opt/tool/flashrun" "/data/fw/new.qfw" -COM3)"},
        CommandCase{"spaces",
                    "/opt/my tool",
                    "/home/u/fw files/new fw.qfw",
                    1,
                    "/opt/my tool/flashrun",
                    {"/home/u/fw files/new fw.qfw", "-COM1"},
                    R"("/opt/my tool/flashrun" "/home/u/fw files/new fw.qfw" -COM1)"},
        CommandCase{"cyrillic",
                    "/opt/Меркан",
                    "/home/оператор/прошивка ЦБ.qfw",
                    16,
                    "/opt/Меркан/flashrun",
                    {"/home/оператор/прошивка ЦБ.qfw", "-COM16"},
                    R"("/opt/Меркан/flashrun" "/home/оператор/прошивка ЦБ.qfw" -COM16)"},
        CommandCase{"quotes",
                    "/opt/tool",
                    R"(/data/a "b" -COM9.qfw)",
                    2,
                    "/opt/tool/flashrun",
                    {R"(/data/a "b" -COM9.qfw)", "-COM2"},
                    R"("/opt/tool/flashrun" "/data/a "b" -COM9.qfw" -COM2)"},
        CommandCase{
            "root", "/", "/new.qfw", 10, "/flashrun", {"/new.qfw", "-COM10"}, R"("/flashrun" "/new.qfw" -COM10)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only ports 1 to 16 are accepted, so -1, 0, 17 and 255 all give an empty optional. So does an
// empty file name.
TEST(LoaderCommand, IsRefusedForAPortOutsideOneToSixteenOrNoFile) {
  for (int port : {-1, 0, 17, 255})
    EXPECT_FALSE(BuildLoaderCommand("/opt/tool/flashrun", "/data/new.qfw", port).has_value()) << port;
  EXPECT_FALSE(BuildLoaderCommand("/opt/tool/flashrun", "", 1).has_value());
}

// "flashrun" is preferred and "flashrun.exe" is taken only when it is alone. With neither, the
// "flashrun" path is still returned.
TEST(LoaderProgram, IsFlashrunOrElseTheWindowsNamedLoaderOfTheProgramFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path();
  // The lambda creates an empty file. A failed ASSERT in it only leaves the lambda.
  auto touch = [&](const char* name) {
    QFile f(folder + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  EXPECT_EQ(LoaderProgram(folder), folder + "/flashrun");  // neither: the start fails
  touch("flashrun.exe");
  EXPECT_EQ(LoaderProgram(folder), folder + "/flashrun.exe");
  touch("flashrun");
  EXPECT_EQ(LoaderProgram(folder), folder + "/flashrun");
}

// The cases show the accepted form: trimmed text, any letter case, "Com" followed by 1 to 16 with
// no leading zero, and nothing after it. The second loop checks that PortText and PortFromText
// round-trip for all sixteen ports.
TEST(PortFromText, NamesOnlyTheSixteenEntries) {
  const struct {
    const char* text;
    std::optional<int> port;
  } cases[] = {{"Com1", 1},   {"Com16", 16}, {"com7", 7}, {" COM12 ", 12}, {"Com0", {}},     {"Com17", {}},
               {"Com01", {}}, {"Com", {}},   {"", {}},    {"3", {}},       {"Com3; rm", {}}, {"Сом3", {}}};
  for (const auto& c : cases) EXPECT_EQ(PortFromText(QString::fromUtf8(c.text)), c.port) << c.text;
  for (int port = 1; port <= 16; ++port) EXPECT_EQ(PortFromText(PortText(port)), port);
}

}  // namespace
}  // namespace vx::fwupdate
