// What the plug-in says when it refuses: a Push or Breed past 64 Mi symbols, a command out of memory,
// commands past the full queue and each kind of bad state (a pattern past 64 Mi symbols too) reach the host's log once
// each, with the reason, are counted on the `refused` port and reported to the UI until the next command; without a log
// or a worker nothing breaks, and run() allocates, frees, locks and sleeps nothing meanwhile.
#include "support/CallCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/Refusal.h"
#include "lv2/shared/gremmelURIs.h"
#include "support/HostFixtures.h"
#include "support/LilvHost.h"

namespace {

constexpr double Rate = 48000.0;

// Every pattern holds 2^Generations zeros under the rule 0 -> "00".
std::string Doubling(int Generations) {
    const std::string Zeros(std::size_t(1) << Generations, '0');
    const std::string Pattern = "1 " + std::to_string(Zeros.size()) + " " + Zeros + "1\n0 2 00\n\n";
    return "2  0.5 0 0 0 0 " + std::to_string(Generations) + " 2 0 0 64 64\n" + Pattern + Pattern + Pattern + Pattern;
}

// The refusal count and reason of the last status the plug-in sent, and which patterns
// play, or -1 for none.
struct Reported {
    int Count = -1, Why = -1, Plays = -1;
};

// A plug-in in the test host, and the last status it sent, as a UI would keep it.
struct Watched {
    template <class... A>
    explicit Watched(A... Args) : h(Args...) {}
    void Run(int n) {
        h.Run(n);
        const LV2_URID Status = LilvHost::Map(gremmelURIs::Status);
        const LV2_URID CountKey = LilvHost::Map(gremmelURIs::RefusedCount);
        const LV2_URID WhyKey = LilvHost::Map(gremmelURIs::RefusalReason);
        const LV2_URID PlaysKey = LilvHost::Map(gremmelURIs::PlaysBits);
        for (const LilvHost::Object &o : h.Notify)
            if (o.Type == Status)
                Last = {int(o.Numbers.at(CountKey)), int(o.Numbers.at(WhyKey)), int(o.Numbers.at(PlaysKey))};
    }
    void Press(const char *Symbol) {
        h.Set(Symbol, 1.0f);
        Run(64);
        h.Set(Symbol, 0.0f);
        Run(64);
    }
    // Blocks with the worker between them, until whatever was asked has been done.
    Reported Settled() {
        for (int b = 0; b < 20; ++b) {
            h.RunWorker();
            Run(64);
        }
        return Last;
    }
    LilvHost h;
    Reported Last;
};

std::vector<std::string> Texts(const LilvHost &h) {
    std::vector<std::string> t;
    for (const LilvHost::LogEntry &e : h.Logged()) t.push_back(e.Text);
    return t;
}

bool Contains(const std::string &Text, const char *Part) { return Text.find(Part) != std::string::npos; }

// A Push that would pass 2^26 symbols: rule 0 -> "00" on 2^25 + 1 zeros (or Half + 1).
std::string TooLongToPush(std::size_t Half = std::size_t(1) << 25) {
    const std::string Zeros(Half + 1, '0');
    const std::string Small = "1 1 01\n0 2 00\n\n";
    return "2  0.5 0 0 0 0 3 2 0 0 64 64\n" + Small + "1 " + std::to_string(Zeros.size()) + " " + Zeros +
           "1\n0 2 00\n\n" + Small + Small;
}

// A Breed whose offspring would pass 2^26 symbols: the selected pattern's rule 0 -> "00",
// bred without mutation and grown 27 steps, while every pattern itself is short.
std::string TooLongToBreed() {
    const std::string Doubling = "1 1 01\n0 2 00\n\n", Other = "1 3 O+o1\n0 2 00\n\n";
    return "2  0.5 0 0 0 0 27 0 0 0 64 64\n" + Doubling + Other + Other + Other;
}

// The four patterns of the plug-in's saved state, without the player's line before them.
std::string PatternsOf(LilvHost &h) {
    std::string Text;
    EXPECT_EQ(h.Save(Text), LV2_STATE_SUCCESS);
    return Text.substr(Text.find('\n') + 1);
}

}  // namespace

TEST(LV2Refusal, ACommandPastTheLimitIsLoggedCountedAndShownUntilTheNextCommand) {
    struct Case {
        const char *Symbol;
        std::string Text;
        Refusal::Reason Why;
        const char *Logged;
        float Generations;
    };
    const Case Cases[] = {
        {"push", TooLongToPush(), Refusal::PushTooLong, "Push refused", 3.0f},
        {"breed", TooLongToBreed(), Refusal::BreedTooLong, "Breed refused", 27.0f},
    };
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.Symbol);
        Watched w(GREMMEL_URI_MIDI, Rate);
        LilvHost &h = w.h;
        ASSERT_EQ(h.RestoreText(c.Text), LV2_STATE_SUCCESS);
        h.AddObject(0, LilvHost::Map(gremmelURIs::Request));
        Reported r = w.Settled();
        EXPECT_EQ(r.Count, 0);
        EXPECT_EQ(r.Why, Refusal::None);
        const std::string Before = PatternsOf(h);

        w.Press(c.Symbol);
        r = w.Settled();
        EXPECT_EQ(h.Get("refused"), 1.0f);
        EXPECT_EQ(r.Count, 1);
        EXPECT_EQ(r.Why, c.Why);
        const std::vector<LilvHost::LogEntry> Log = h.Logged();
        ASSERT_EQ(Log.size(), 1u);
        EXPECT_EQ(Log[0].Type, LilvHost::Map(LV2_LOG__Warning));
        EXPECT_TRUE(Contains(Log[0].Text, c.Logged)) << Log[0].Text;
        EXPECT_TRUE(Contains(Log[0].Text, "67108864")) << Log[0].Text;
        EXPECT_EQ(h.Get("generations"), c.Generations) << "nothing changed";
        EXPECT_EQ(PatternsOf(h), Before) << "nothing changed";

        // The next command clears the line; refused again, it counts again.
        w.Press("undo");
        r = w.Settled();
        EXPECT_EQ(r.Count, 1);
        EXPECT_EQ(r.Why, Refusal::None);
        w.Press(c.Symbol);
        r = w.Settled();
        EXPECT_EQ(h.Get("refused"), 2.0f);
        EXPECT_EQ(r.Why, c.Why);
        EXPECT_EQ(h.Logged().size(), 2u);
    }
}

TEST(LV2Refusal, EachBadStateIsLoggedOnceWithItsReason) {
    const std::string Good = HostFixtures::GremmelText("O+o-", "0.01");
    const std::string String = LV2_ATOM__String;
    struct Case {
        const char *Name;
        std::string Bytes;
        const char *Type;
        Refusal::Reason Why;
        LV2_State_Status Status;
    };
    const Case Cases[] = {
        {"not a string", std::string("\x05\0\0\0", 4), LV2_ATOM__Int, Refusal::StateNotText, LV2_STATE_ERR_BAD_TYPE},
        {"garbage", std::string("2  x y z\0", 9), LV2_ATOM__String, Refusal::StateDamaged, LV2_STATE_ERR_UNKNOWN},
        {"no number first", std::string("gremmel\0", 8), LV2_ATOM__String, Refusal::StateDamaged,
         LV2_STATE_ERR_UNKNOWN},
        {"cut in half", Good.substr(0, Good.size() / 2) + '\0', LV2_ATOM__String, Refusal::StateCut,
         LV2_STATE_ERR_UNKNOWN},
        {"empty", std::string(1, '\0'), LV2_ATOM__String, Refusal::StateCut, LV2_STATE_ERR_UNKNOWN},
        {"version 1", std::string("1 \0", 3), LV2_ATOM__String, Refusal::StateVersion, LV2_STATE_ERR_UNKNOWN},
        {"version -3", "-3  " + Good.substr(3) + '\0', LV2_ATOM__String, Refusal::StateVersion, LV2_STATE_ERR_UNKNOWN},
        {"pattern 7 selected", "2  0.01 0 -1 0 7" + Good.substr(Good.find(" 1 2 0 0 69")) + '\0', LV2_ATOM__String,
         Refusal::StateUnplayable, LV2_STATE_ERR_UNKNOWN},
        {"generations past the limit", "2  0.01 0 -1 0 0 1048577" + Good.substr(Good.find(" 2 0 0 69")) + '\0',
         LV2_ATOM__String, Refusal::StateUnplayable, LV2_STATE_ERR_UNKNOWN},
        {"a pattern past 64 Mi symbols", TooLongToPush(std::size_t(1) << 26) + '\0', LV2_ATOM__String,
         Refusal::StateTooLong, LV2_STATE_ERR_UNKNOWN},
    };
    for (bool WithLog : {true, false}) {
        SCOPED_TRACE(WithLog ? "with the log" : "without the log");
        Watched w(GREMMEL_URI_CV, Rate, LilvHost::WorkerKind::Queued, 8192, WithLog);
        LilvHost &h = w.h;
        ASSERT_EQ(h.RestoreText(Good), LV2_STATE_SUCCESS);
        h.AddObject(0, LilvHost::Map(gremmelURIs::Request));
        w.Settled();
        int n = 0;
        for (const Case &c : Cases) {
            SCOPED_TRACE(c.Name);
            EXPECT_EQ(h.Restore(c.Bytes, LilvHost::Map(c.Type)), c.Status);
            ++n;
            const Reported r = w.Settled();
            EXPECT_EQ(h.Get("refused"), float(n));
            EXPECT_EQ(r.Count, n);
            EXPECT_EQ(r.Why, c.Why);
            const std::vector<std::string> Log = Texts(h);
            if (!WithLog) {
                EXPECT_TRUE(Log.empty());
                continue;
            }
            ASSERT_EQ(Log.size(), std::size_t(n));
            EXPECT_TRUE(Contains(Log.back(), Refusal::Text(c.Why))) << Log.back();
        }
        // A state taken clears the line and keeps the count; the plug-in plays on.
        ASSERT_EQ(h.RestoreText(Good), LV2_STATE_SUCCESS);
        const Reported r = w.Settled();
        EXPECT_EQ(r.Why, Refusal::None);
        EXPECT_EQ(r.Count, n);
        EXPECT_EQ(Texts(h).size(), WithLog ? std::size_t(n) : 0u);
        bool Played = false;
        for (int b = 0; b < 50 && !Played; ++b) {
            h.Run(256);
            Played = !h.MidiOut.empty();
        }
        EXPECT_TRUE(Played);
    }
}

// A thousand rises of a controller in one block: sixteen commands wait and run, the others
// are refused, counted and shown, and the log hears of them once, with their number.
TEST(LV2Refusal, CommandsPastTheQueueAreRefusedNotLost) {
    Watched w(GREMMEL_URI_MIDI, Rate);
    LilvHost &h = w.h;
    ASSERT_EQ(h.RestoreText(HostFixtures::GremmelText("Oo")), LV2_STATE_SUCCESS);
    h.AddObject(0, LilvHost::Map(gremmelURIs::Request));
    w.Settled();
    for (int i = 0; i < 1000; ++i) {
        h.AddMidi(2 * i, {0xB0, 102, 127});
        h.AddMidi(2 * i + 1, {0xB0, 102, 0});
    }
    w.Run(4096);
    ASSERT_TRUE(h.Settle(64));
    const Reported r = w.Settled();
    EXPECT_EQ(h.Get("generations"), 17.0f);
    EXPECT_EQ(h.Get("refused"), 984.0f);
    EXPECT_EQ(r.Count, 984);
    EXPECT_EQ(r.Why, Refusal::QueueFull);
    const std::vector<std::string> Log = Texts(h);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_TRUE(Contains(Log[0], Refusal::Text(Refusal::QueueFull))) << Log[0];
    EXPECT_TRUE(Contains(Log[0], "984 times")) << Log[0];
}

// Without a host worker the command runs inside run(): counted and shown, never logged there.
TEST(LV2Refusal, WithoutAWorkerARefusedPushIsCountedButNotLogged) {
    Watched w(GREMMEL_URI_MIDI, Rate, LilvHost::WorkerKind::None);
    LilvHost &h = w.h;
    ASSERT_EQ(h.RestoreText(TooLongToPush()), LV2_STATE_SUCCESS);
    h.AddObject(0, LilvHost::Map(gremmelURIs::Request));
    w.Settled();
    w.Press("push");
    const Reported r = w.Settled();
    EXPECT_EQ(h.Get("refused"), 1.0f);
    EXPECT_EQ(r.Why, Refusal::PushTooLong);
    EXPECT_TRUE(h.Logged().empty());
}

// A command that runs out of memory in the worker changes nothing and says so.
TEST(LV2Refusal, ACommandOutOfMemoryIsLoggedAsAnError) {
    Watched w(GREMMEL_URI_MIDI, Rate);
    LilvHost &h = w.h;
    // Patterns of 2^19 symbols: pushed, each would need a 1 MiB string.
    ASSERT_EQ(h.RestoreText(Doubling(19)), LV2_STATE_SUCCESS);
    w.Run(64);
    w.Press("push");
    AllocationProbe::FailAbove = 768 * 1024;
    h.RunWorker();
    AllocationProbe::FailAbove = 0;
    const Reported r = w.Settled();
    EXPECT_EQ(h.Get("refused"), 1.0f);
    EXPECT_EQ(h.Get("generations"), 19.0f);
    EXPECT_EQ(h.Get("length"), float(1 << 19));
    EXPECT_EQ(r.Why, Refusal::OutOfMemory);
    const std::vector<LilvHost::LogEntry> Log = h.Logged();
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].Type, LilvHost::Map(LV2_LOG__Error));
    EXPECT_TRUE(Contains(Log[0].Text, "out of memory (Push)")) << Log[0].Text;
    // With memory again, the same Push goes through.
    w.Press("push");
    w.Settled();
    EXPECT_EQ(h.Get("generations"), 20.0f);
}

TEST(LV2Refusal, RunCallsNothingThatWaitsWhileRefusing) {
    for (const char *Uri : {GREMMEL_URI_MIDI, GREMMEL_URI_CV}) {
        SCOPED_TRACE(Uri);
        Watched w(Uri, Rate);
        LilvHost &h = w.h;
        ASSERT_EQ(h.RestoreText(TooLongToPush()), LV2_STATE_SUCCESS);
        h.AddObject(0, LilvHost::Map(gremmelURIs::Request));
        w.Settled();
        h.Counting = &CallCounter::InExecute;
        CallCounter::Loop = {};
        for (int i = 0; i < 3; ++i) {
            w.Press("push");
            w.Settled();
            // Refused states between blocks: restore() is not run(), the blocks after it are.
            EXPECT_NE(h.RestoreText("1 "), LV2_STATE_SUCCESS);
            h.AddObject(0, LilvHost::Map(gremmelURIs::Request));
            w.Settled();
        }
        h.Counting = nullptr;
        EXPECT_EQ(h.Get("refused"), 6.0f);
        EXPECT_EQ(CallCounter::Loop.Total(), 0)
            << CallCounter::Loop.Allocations << " allocations, " << CallCounter::Loop.Frees << " frees, "
            << CallCounter::Loop.Locks << " locks, " << CallCounter::Loop.Sleeps << " sleeps";
    }
}

// A Clear whose patterns cannot play (one note in range: never three pitches) still goes
// through, the closest draws standing: a notice, logged and shown, not a refusal; the status
// says which patterns play, which once the range opens again the worker judges anew.
TEST(LV2Refusal, NewPatternsShortOfTheRuleAreANoticeNotARefusal) {
    Watched w(GREMMEL_URI_MIDI, Rate);
    LilvHost &h = w.h;
    auto Plays = [&] { return w.Last.Plays; };
    auto Patterns = [&] {
        std::string Text;
        EXPECT_EQ(h.Save(Text), LV2_STATE_SUCCESS);
        return Text.substr(Text.find('\n'));
    };
    h.AddObject(0, LilvHost::Map(gremmelURIs::Request));
    w.Run(64);
    EXPECT_EQ(Plays(), 0xF) << "a fresh instance's four play";
    EXPECT_EQ(h.Get("plays"), 1.0f);
    h.Set("low", 60.0f);
    h.Set("high", 60.0f);
    w.Run(64);
    w.Settled();
    const std::string Before = Patterns();
    w.Press("clear");
    Reported r = w.Settled();
    EXPECT_NE(Patterns(), Before) << "the Clear went through";
    EXPECT_EQ(h.Get("refused"), 0.0f);
    EXPECT_EQ(r.Count, 0);
    EXPECT_EQ(r.Why, Refusal::ShortOfRule);
    const std::vector<std::string> Log = Texts(h);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_TRUE(Contains(Log[0], Refusal::Text(Refusal::ShortOfRule))) << Log[0];
    h.Set("low", 0.0f);
    h.Set("high", 127.0f);
    w.Run(64);
    w.Settled();
    const int Opened = Plays();
    for (int i = 0; i < 4; ++i) {
        h.Set("pattern", float(i));
        w.Run(64);
        EXPECT_EQ(h.Get("plays"), Opened >> i & 1 ? 1.0f : 0.0f) << "the selected pattern's, at once";
    }
    h.Set("low", 60.0f);
    h.Set("high", 60.0f);
    w.Run(64);
    w.Settled();
    EXPECT_EQ(Plays(), 0) << "no pattern plays on one note";
    EXPECT_EQ(h.Get("plays"), 0.0f);
}
