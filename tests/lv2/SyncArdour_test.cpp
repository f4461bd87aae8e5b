// Ardour 7 headless (ardour7-lua, dummy backend): a saved session with the MIDI plug-in,
// synced at 1/16, before Ardour's packaged synth. Two exports of it, each in an Ardour of
// its own, give the same WAV file byte for byte, and every note starts on the session's
// grid, as a note log between plug-in and synth records.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lv2/shared/gremmelURIs.h"
#include "support/ArdourRun.h"
#include "support/FileText.h"
#include "support/HostFixtures.h"
#include "support/LilvHost.h"
#include "support/SoundFile.h"

namespace fs = std::filesystem;

namespace {

// 24-bit WAV without dither or tags: nothing in the file depends on when it was made.
const char *const ExportFormat = R"(<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="gremmel sync test" id="8d1c2a52-4f0e-4c55-9b1f-3a6d2e7c9b01" analyse="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="SR_Session"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_24"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
)";
const char *const ExportPresetId = "8d1c2a52-4f0e-4c55-9b1f-3a6d2e7c9b02";
const char *const ExportPreset = R"(<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="8d1c2a52-4f0e-4c55-9b1f-3a6d2e7c9b02" name="gremmel sync test">
  <ExportFormat id="8d1c2a52-4f0e-4c55-9b1f-3a6d2e7c9b01"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
)";

// The Ardour runs of the test all end by then (about ten seconds are enough when none is
// run again), inside the five minutes after which the test itself would be stopped.
ArdourRun::Clock::time_point Deadline;

// One ardour7-lua run of SyncArdour.lua (run again while Ardour fails by itself, with what
// it made, Fresh, gone and made again as an empty folder where the run needs one); its output.
std::string Ardour(const std::vector<std::string> &Args, const std::vector<std::string> &Env, const fs::path &Log,
                   const std::string &Done, const fs::path &Fresh = {}, bool Folder = false) {
    std::vector<std::string> Command = {"ardour7-lua", GREMMEL_SOURCE_DIR "/tests/lv2/SyncArdour.lua"};
    Command.insert(Command.end(), Args.begin(), Args.end());
    const ArdourRun Run(Command, Env, Log.string(), Deadline, [&] {
        if (Fresh.empty()) return;
        fs::remove_all(Fresh);
        if (Folder) fs::create_directories(Fresh);
    });
    EXPECT_EQ(Run.Status, 0) << (Run.Status < 0 ? "still running at the test's deadline\n" : "") << Run.Output;
    EXPECT_NE(Run.Output.find(Done), std::string::npos) << Run.Output;
    return Run.Output;
}

// The one WAV file an export made in Folder (Ardour names it after its own fields).
fs::path Wav(const fs::path &Folder) {
    for (const fs::directory_entry &e : fs::directory_iterator(Folder))
        if (e.path().extension() == ".wav") return e.path();
    return Folder / "none.wav";
}

std::vector<long long> NoteOns(const std::string &Out) {
    std::vector<long long> f;
    std::istringstream In(Out);
    for (std::string Line; std::getline(In, Line);)
        if (Line.rfind("note-on ", 0) == 0) f.push_back(std::stoll(Line.substr(8)));
    return f;
}

// A scratch home for Ardour in Dir: the export format and preset, and the note log script.
void MakeArdourHome(const fs::path &Dir) {
    fs::remove_all(Dir);
    fs::create_directories(Dir / "config" / "ardour7" / "export");
    fs::create_directories(Dir / "config" / "ardour7" / "scripts");
    std::ofstream(Dir / "config" / "ardour7" / "export" / "gremmel-sync.format") << ExportFormat;
    std::ofstream(Dir / "config" / "ardour7" / "export" / "gremmel-sync.preset") << ExportPreset;
    fs::copy_file(GREMMEL_SOURCE_DIR "/tests/lv2/SyncNoteLog.lua",
                  Dir / "config" / "ardour7" / "scripts" / "SyncNoteLog.lua");
}

// Ardour's environment: that home, and the built bundle and Dir's presets before the system's.
std::vector<std::string> ArdourEnv(const fs::path &Dir) {
    return {"LV2_PATH=" GREMMEL_LV2_DIR ":" + (Dir / "presets").string() + ":/usr/lib/lv2", "HOME=" + Dir.string(),
            "XDG_CONFIG_HOME=" + (Dir / "config").string(), "XDG_DATA_HOME=" + (Dir / "data").string(),
            "XDG_CACHE_HOME=" + (Dir / "cache").string()};
}

}  // namespace

TEST(SyncArdour, TwoExportsOfASavedSessionAreIdenticalAndTheNotesSitOnTheGrid) {
#ifdef GREMMEL_ASAN
    GTEST_SKIP() << "Ardour cannot load a plug-in built with the sanitizers";
#endif
    Deadline = ArdourRun::Clock::now() + std::chrono::seconds(270);
    const fs::path Dir = fs::temp_directory_path() / ("gremmel-sync-ardour-" + std::to_string(getpid()));
    MakeArdourHome(Dir);
    {
        // Three notes in every thirteen steps, the first on the first step.
        LilvHost h(GREMMEL_URI_MIDI);
        ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("O.o.O+o.O-o.", "0.05")), LV2_STATE_SUCCESS);
        h.Run(64);
        ASSERT_TRUE(
            h.SaveStateDirectory((Dir / "presets" / "gremmel-sync.lv2").string(), "urn:gremmel:sync-test-preset"));
    }
    const std::vector<std::string> Env = ArdourEnv(Dir);
    const std::string Made = Ardour({"make", (Dir / "session").string(), "urn:gremmel:sync-test-preset"}, Env,
                                    Dir / "make.out", "saved: true", Dir / "session");
    ASSERT_NE(Made.find("preset: true"), std::string::npos) << Made;
    // Saved with the track linked to the master bus, or both exports are silent alike.
    ASSERT_NE(Made.find("to master: true"), std::string::npos) << Made;

    std::vector<std::string> Files;
    std::vector<std::vector<long long>> Notes;
    for (const char *Name : {"one", "two"}) {
        const std::string Out = Ardour({"export", (Dir / "session").string(), (Dir / Name).string(), ExportPresetId},
                                       Env, Dir / (std::string(Name) + ".out"), "export: true", Dir / Name, true);
        ASSERT_NE(Out.find("preset: true"), std::string::npos) << Out;
        ASSERT_NE(Out.find("to master: true"), std::string::npos) << Out;
        Files.push_back(FileText(Wav(Dir / Name)));
        Notes.push_back(NoteOns(Out));
    }
    ASSERT_FALSE(Files[0].empty());
    EXPECT_TRUE(Files[0] == Files[1]) << "the two exports differ";
    EXPECT_EQ(Notes[0], Notes[1]);

    // 8 seconds at 120 bpm are 64 sixteenths of 6000 samples, 13 steps a pass through the
    // pattern, notes on its steps 0, 4 and 8: the note-ons at those grid points exactly.
    std::vector<long long> Expected;
    for (long long Step = 0; Step < 64; ++Step)
        if (Step % 13 == 0 || Step % 13 == 4 || Step % 13 == 8) Expected.push_back(Step * 6000);
    EXPECT_EQ(Notes[0], Expected);

    const SoundFile One(Wav(Dir / "one"));
    ASSERT_TRUE(One.Opened) << One.Error;
    EXPECT_EQ(One.Info.frames, 8 * 48000);
    float Peak = 0.0f;
    for (float v : One.Samples) Peak = std::max(Peak, std::fabs(v));
    EXPECT_GT(Peak, 0.01f) << "the synth played the plug-in's notes";
    if (!HasFailure()) fs::remove_all(Dir);
}

// In key and synced, exported once before the session is saved and twice from the saved
// session: the three files are the same, since every export starts the player from one
// state (the first symbol, the pointer on the root), wherever the last one left it.
TEST(SyncArdour, TheExportBeforeSavingEqualsThoseAfter) {
#ifdef GREMMEL_ASAN
    GTEST_SKIP() << "Ardour cannot load a plug-in built with the sanitizers";
#endif
    Deadline = ArdourRun::Clock::now() + std::chrono::seconds(270);
    const fs::path Dir = fs::temp_directory_path() / ("gremmel-first-ardour-" + std::to_string(getpid()));
    MakeArdourHome(Dir);
    {
        // Four degrees higher every round of thirteen steps: a pass that started from where
        // the last one ended would play other pitches.
        LilvHost h(GREMMEL_URI_MIDI);
        ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("O+o.+O-o.O++o", "0.05")), LV2_STATE_SUCCESS);
        h.Run(64);
        ASSERT_TRUE(
            h.SaveStateDirectory((Dir / "presets" / "gremmel-climb.lv2").string(), "urn:gremmel:climb-test-preset"));
    }
    const std::vector<std::string> Env = ArdourEnv(Dir);
    fs::create_directories(Dir / "first");
    const std::string Made = Ardour({"first", (Dir / "session").string(), (Dir / "first").string(), ExportPresetId,
                                     "urn:gremmel:climb-test-preset"},
                                    Env, Dir / "first.out", "saved: true", Dir / "session");
    ASSERT_NE(Made.find("preset: true"), std::string::npos) << Made;
    ASSERT_NE(Made.find("to master: true"), std::string::npos) << Made;
    ASSERT_NE(Made.find("export: true"), std::string::npos) << Made;

    std::vector<std::string> Files = {FileText(Wav(Dir / "first"))};
    for (const char *Name : {"one", "two"}) {
        const std::string Out = Ardour({"export", (Dir / "session").string(), (Dir / Name).string(), ExportPresetId},
                                       Env, Dir / (std::string(Name) + ".out"), "export: true", Dir / Name, true);
        ASSERT_NE(Out.find("to master: true"), std::string::npos) << Out;
        Files.push_back(FileText(Wav(Dir / Name)));
        // Every note the log saw lies on the grid of sixteenths (6000 samples at 120 bpm).
        for (long long f : NoteOns(Out)) EXPECT_EQ(f % 6000, 0) << f;
    }
    ASSERT_FALSE(Files[0].empty());
    EXPECT_TRUE(Files[1] == Files[2]) << "the two exports of the saved session differ";
    EXPECT_TRUE(Files[0] == Files[1]) << "the export before saving differs from those after";

    const SoundFile First(Wav(Dir / "first"));
    ASSERT_TRUE(First.Opened) << First.Error;
    float Peak = 0.0f;
    for (float v : First.Samples) Peak = std::max(Peak, std::fabs(v));
    EXPECT_GT(Peak, 0.01f) << "the plug-in played into the synth";
    if (!HasFailure()) fs::remove_all(Dir);
}
