// The voice, the rendered WAV file and the raw two-channel WAV file, checked with soxi,
// sox and libsndfile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "export/RawWav.h"
#include "export/Voice.h"
#include "export/WavRender.h"
#include "support/ExportSignal.h"
#include "support/SoundFile.h"

namespace {

// Standard output only: sox warns that libsndfile's float files lack the optional
// extension of their format chunk, which it then reads correctly all the same.
std::string Query(const std::string &Command) {
    int Status;
    std::string Out = RunCommand("{ " + Command + " 2>/dev/null; }", Status);
    EXPECT_EQ(Status, 0) << Command << ": " << Out;
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == ' ')) Out.pop_back();
    return Out;
}

// A figure from `sox FILE -n stat` (which reports on standard error), such as "Maximum amplitude".
double Stat(const std::string &Path, const std::string &Name) {
    int Status;
    std::string Out = RunCommand("sox '" + Path + "' -n stat", Status);
    EXPECT_EQ(Status, 0) << Out;
    size_t At = Out.find(Name + ":");
    EXPECT_NE(At, std::string::npos) << Out;
    return At == std::string::npos ? -1.0 : std::stod(Out.substr(At + Name.size() + 1));
}

void Render(const std::string &Path, int Rate, const SynthSignal &s, WavFormat Format) {
    WavOptions Options;
    Options.Format = Format;
    WavRender Wav(Path, Rate, Options);
    std::string Error;
    ASSERT_TRUE(Wav.Ready(Error)) << Error;
    Feed(Wav, s, 256);
    ASSERT_TRUE(Wav.Finish(Error)) << Error;
}

std::vector<float> Voiced(const SynthSignal &s, int Rate) {
    Voice v(Rate);
    std::vector<float> Out(s.Note.size());
    for (size_t i = 0; i < Out.size(); i += 100) {
        int n = int(std::min<size_t>(100, Out.size() - i));
        v.Render(&s.Note[i], &s.Trig[i], &Out[i], n);
    }
    return Out;
}

TEST(ExportWavTest, FileHasTheAskedRateLengthAndSampleFormat) {
    struct Case {
        WavFormat Format;
        const char *Bits, *Encoding;
    } Cases[] = {{WavFormat::Pcm16, "16", "Signed Integer PCM"}, {WavFormat::Float, "32", "Floating Point PCM"}};
    for (const Case &c : Cases) {
        ScratchDir Dir;
        const std::string Path = Dir / "voice.wav";
        Render(Path, 22050, MakeSignal(33075, {{2000, 20000, 440.0}}), c.Format);
        EXPECT_EQ(Query("soxi -r '" + Path + "'"), "22050");
        EXPECT_EQ(Query("soxi -c '" + Path + "'"), "1");
        EXPECT_EQ(Query("soxi -s '" + Path + "'"), "33075");
        EXPECT_EQ(Query("soxi -b '" + Path + "'"), c.Bits);
        EXPECT_EQ(Query("soxi -e '" + Path + "'"), c.Encoding);
        EXPECT_NEAR(Stat(Path, "Maximum amplitude"), 0.5, 0.01);
        EXPECT_NEAR(Stat(Path, "Rough   frequency"), 440.0, 5.0);
        EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"voice.wav"});
    }
}

TEST(ExportWavTest, NoNoteAndZeroHertzNotesAreSilent) {
    for (bool ZeroHertz : {false, true}) {
        ScratchDir Dir;
        std::vector<SynthNote> Notes;
        if (ZeroHertz) Notes = {{100, 5000, 0.0}};
        Render(Dir / "quiet.wav", 8000, MakeSignal(8000, Notes), WavFormat::Pcm16);
        EXPECT_EQ(Stat(Dir / "quiet.wav", "Maximum amplitude"), 0.0) << "0 Hz note: " << ZeroHertz;
    }
}

TEST(ExportWavTest, VoiceDoesNotClickAtNoteEdges) {
    // Note on, a pitch change while held, note off with the frequency cut to 0 Hz at the
    // same sample, and a restart one sample after a note-off.
    const int Rate = 44100;
    for (bool Cut : {false, true}) {
        SynthSignal s = MakeSignal(
            20000, {{1000, 5000, 880.0}, {5000, 9000, 220.0}, {12000, 15000, 660.0}, {15001, 18000, 660.0}}, Cut);
        std::vector<float> Out = Voiced(s, Rate);
        // The steepest a 0.5 sine at 880 Hz gets, plus one envelope step: a click is far more.
        const double Limit = 2 * M_PI * 880.0 / Rate * 0.5 + 0.5 / (0.003 * Rate) + 1e-3;
        double Steepest = 0;
        for (size_t i = 1; i < Out.size(); i++) Steepest = std::max(Steepest, double(std::fabs(Out[i] - Out[i - 1])));
        EXPECT_LT(Steepest, Limit) << "cut " << Cut;
        EXPECT_EQ(Out[999], 0.0f);
        // Full level within the attack, silent again once the release is over.
        double Peak = 0;
        for (int i = 1000 + int(0.004 * Rate); i < 1000 + int(0.01 * Rate); i++)
            Peak = std::max(Peak, double(std::fabs(Out[i])));
        EXPECT_NEAR(Peak, 0.5, 0.01);
        double Tail = 0;
        for (int i = 9000; i < 9000 + int(0.004 * Rate); i++) Tail = std::max(Tail, double(std::fabs(Out[i])));
        EXPECT_GT(Tail, 0.1) << "the note releases, at its old pitch, cut " << Cut;
        for (int i = 9000 + int(0.009 * Rate); i < 12000; i++) ASSERT_EQ(Out[i], 0.0f) << i;
    }
}

TEST(ExportWavTest, VoiceFollowsThePitch) {
    const int Rate = 48000;
    std::vector<float> Out = Voiced(MakeSignal(Rate, {{0, Rate, 1000.0}}), Rate);
    int Crossings = 0;
    for (int i = Rate / 10 + 1; i < Rate; i++) Crossings += (Out[i - 1] < 0) != (Out[i] < 0);
    EXPECT_NEAR(Crossings, 2 * 900, 2);  // 0.9 s of 1000 Hz
}

TEST(ExportWavTest, RawFileHoldsBothOutputsBitForBit) {
    ScratchDir Dir;
    const std::string Path = Dir / "raw.wav";
    SynthSignal s = MakeSignal(3000, {{10, 1000, 440.0}, {1500, 2500, 12543.85}});
    // Values outside -1..1 and odd fractions, which a converting writer would change.
    s.Note[2999] = 1.5f;
    s.Trig[2999] = -3.25f;
    s.Trig[2998] = 1e-30f;
    s.Note[2998] = std::nextafter(0.3f, 1.0f);
    {
        RawWav Raw(Path, 96000);
        std::string Error;
        ASSERT_TRUE(Raw.Ready(Error)) << Error;
        Feed(Raw, s, 100);
        ASSERT_TRUE(Raw.Finish(Error)) << Error;
    }
    EXPECT_EQ(Query("soxi -c '" + Path + "'"), "2");
    EXPECT_EQ(Query("soxi -r '" + Path + "'"), "96000");
    EXPECT_EQ(Query("soxi -e '" + Path + "'"), "Floating Point PCM");

    const SoundFile File(Path);
    ASSERT_TRUE(File.Opened) << File.Error;
    ASSERT_EQ(File.Info.frames, 3000);
    ASSERT_EQ(File.Samples.size(), 6000u);
    std::vector<float> Expected(6000);
    for (int i = 0; i < 3000; i++) Expected[2 * i] = s.Note[i], Expected[2 * i + 1] = s.Trig[i];
    EXPECT_EQ(std::memcmp(File.Samples.data(), Expected.data(), 6000 * sizeof(float)), 0);
}

TEST(ExportWavTest, RendersTooLongForAWavFileFailInsteadOfBreakingIt) {
    // The real limit is 4 GiB; a lowered one shows the same path in a few kilobytes.
    ScratchDir Dir;
    SynthSignal s = MakeSignal(2000, {{100, 1500, 440.0}});
    WavRender Wav(Dir / "v.wav", 8000);
    RawWav Raw(Dir / "r.wav", 8000);
    Wav.File.DataLimit = 2 * 1024;  // 1024 16-bit samples
    Raw.File.DataLimit = 8 * 1024;  // 1024 frames of two floats
    Feed(Wav, s, 256);
    Feed(Raw, s, 256);
    std::string Error;
    EXPECT_FALSE(Wav.Finish(Error));
    EXPECT_EQ(Error, "'" + Dir / "v.wav" + "' would outgrow the 4 GiB a WAV file can hold");
    EXPECT_FALSE(Raw.Finish(Error));
    EXPECT_EQ(Error, "'" + Dir / "r.wav" + "' would outgrow the 4 GiB a WAV file can hold");
    EXPECT_TRUE(Dir.Entries().empty());

    // Exactly at the limit is still fine.
    WavRender Fits(Dir / "f.wav", 8000);
    Fits.File.DataLimit = 2 * 2000;
    Feed(Fits, s, 256);
    EXPECT_TRUE(Fits.Finish(Error)) << Error;
}

}  // namespace
