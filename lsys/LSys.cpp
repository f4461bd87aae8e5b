#include "lsys/LSys.h"

#include "lsys/ClassicFormat.h"

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

namespace {

// The leading decimal digit of a non-negative number: 10 to 19 give '1', and so on.
char LeadingDigit(int k) {
    while (k >= 10) k /= 10;
    return static_cast<char>('0' + k);
}

// Reaches the get area of any stream buffer, so long strings are taken a whole
// buffer-load at a time rather than a character per call. Pointers to the protected
// members are formed through a derived class, which the language allows.
struct GetArea : std::streambuf {
    static char *Next(std::streambuf *b) { return (b->*(&GetArea::gptr))(); }
    static char *End(std::streambuf *b) { return (b->*(&GetArea::egptr))(); }
    static void Bump(std::streambuf *b, int n) { (b->*(&GetArea::gbump))(n); }
};

// Appends up to Count characters to Dst, stopping before a newline, which stays in
// the stream. Dst grows only by what has actually arrived, whatever Count announces.
// A stream that ends first is a truncated text: like read(), that sets failbit.
void TakeUpTo(std::istream &in, std::string &Dst, long long Count) {
    if (Count <= 0) return;
    std::istream::sentry ok(in, true);
    if (!ok) return;
    std::streambuf *sb = in.rdbuf();
    while (Count > 0) {
        const int c = sb->sgetc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios_base::eofbit | std::ios_base::failbit);
            return;
        }
        if (c == '\n') return;
        const char *g = GetArea::Next(sb);
        const char *e = GetArea::End(sb);
        if (g < e) {
            std::size_t n = static_cast<std::size_t>(e - g);
            n = std::min<std::size_t>({n, static_cast<std::size_t>(Count), static_cast<std::size_t>(INT_MAX)});
            const char *nl = static_cast<const char *>(std::memchr(g, '\n', n));
            if (nl) n = static_cast<std::size_t>(nl - g);
            Dst.append(g, n);
            GetArea::Bump(sb, static_cast<int>(n));
            Count -= static_cast<long long>(n);
            if (nl) return;
        } else {
            // An unbuffered stream: one character at a time is all it offers.
            Dst.push_back(static_cast<char>(c));
            sb->sbumpc();
            --Count;
        }
    }
}

// Reads "L " and then up to L characters into Dst. False when a read failed. L is
// read as a 64-bit number: a string has no length bound, and what StreamOut writes
// must read back.
bool ReadCounted(std::istream &in, std::string &Dst) {
    long long Len = 0;
    if (!(in >> Len)) return false;
    if (in.get() == std::char_traits<char>::eof()) return false;
    TakeUpTo(in, Dst, Len);
    return true;
}

void WriteAll(int fd, const std::string &Text) {
    const char *p = Text.data();
    std::size_t left = Text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Per-byte replacement table for one rewriting step. Replacements of up to Slot bytes
// live in a padded slot, so each is copied with fixed-size stores and no length loop.
constexpr std::size_t Slot = 32;

struct Replacement {
    const char *Src;
    std::size_t Len;
};

struct RuleTable {
    alignas(64) char Pad[256][Slot];
    Replacement Rep[256];
    std::size_t Longest = 0;
    // Every head lies in [Low, High]; bytes outside it pass through unchanged, which
    // lets whole blocks of them be copied at once. Bytes inside it that head no rule
    // map to themselves, so the range needs to be no tighter than that.
    unsigned char Low = 255;
    unsigned char High = 0;

    explicit RuleTable(const LSys &l) {
        // Zeroed so the fixed-size copies never carry indeterminate bytes.
        std::memset(Pad, 0, sizeof Pad);
        for (int c = 0; c < 256; ++c) {
            Pad[c][0] = static_cast<char>(c);
            Rep[c] = {Pad[c], 1};
        }
        // In rule order, so the last rule with a given head wins.
        for (int i = 0; i < l.NumRules; ++i) {
            const unsigned char h = static_cast<unsigned char>(l.RuleHeads[i]);
            const std::string &b = l.RuleBodies[i];
            if (b.size() <= Slot) {
                std::memcpy(Pad[h], b.data(), b.size());
                Rep[h] = {Pad[h], b.size()};
            } else {
                Rep[h] = {b.data(), b.size()};
            }
            Low = std::min(Low, h);
            High = std::max(High, h);
        }
        for (int c = Low; c <= High; ++c) Longest = std::max(Longest, Rep[c].Len);
    }
};

// Bit i set where p[i] lies in [Low, High], for 16 bytes at a time.
#if defined(__SSE2__)
struct HeadFilter {
    __m128i Low, Span;
    explicit HeadFilter(const RuleTable &t)
        : Low(_mm_set1_epi8(static_cast<char>(t.Low))), Span(_mm_set1_epi8(static_cast<char>(t.High - t.Low))) {}
    unsigned Mask(const unsigned char *p) const {
        const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), Low);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(x, Span), _mm_setzero_si128())));
    }
};
#else
struct HeadFilter {
    unsigned char Low, Span;
    explicit HeadFilter(const RuleTable &t) : Low(t.Low), Span(static_cast<unsigned char>(t.High - t.Low)) {}
    unsigned Mask(const unsigned char *p) const {
        unsigned m = 0;
        for (unsigned i = 0; i < 16; ++i)
            if (static_cast<unsigned char>(p[i] - Low) <= Span) m |= 1u << i;
        return m;
    }
};
#endif

// The exact length of the step's output, from a histogram of the bytes that may
// change length.
std::size_t OutputLength(const std::string &In, const RuleTable &t) {
    std::size_t h[256] = {};
    const unsigned char *p = reinterpret_cast<const unsigned char *>(In.data());
    const unsigned char *end = p + In.size();
    const HeadFilter f(t);
    for (; end - p >= 16; p += 16)
        for (unsigned m = f.Mask(p); m != 0; m &= m - 1) ++h[p[__builtin_ctz(m)]];
    for (; p < end; ++p) ++h[*p];
    std::size_t total = In.size();
    for (int c = t.Low; c <= t.High; ++c) total = total - h[c] + h[c] * t.Rep[c].Len;
    return total;
}

// Writes the step's output to Out, which has room for all of it. The output is new
// memory either way; building it in a small cache-resident staging buffer lets each
// of its bytes be stored to it exactly once, by the append. Store is the fixed copy
// size that fits every replacement (16 or 32), or 0 when some are longer than a slot.
template <std::size_t Store>
void Rewrite(const std::string &In, const RuleTable &t, std::string &Out) {
    constexpr std::size_t Stage = 16384;
    // A block of 16 symbols writes at most 16 slots past the fill mark, plus the tail
    // of its last fixed-size store.
    alignas(64) char buf[Stage + 18 * Slot];
    char *w = buf;
    auto flush = [&] {
        Out.append(buf, static_cast<std::size_t>(w - buf));
        w = buf;
    };
    auto put = [&](unsigned char c) {
        const Replacement &r = t.Rep[c];
        if (Store == 0 && r.Len > Slot) {
            flush();
            Out.append(r.Src, r.Len);
            return;
        }
        std::memcpy(w, r.Src, Store == 0 ? Slot : Store);
        w += r.Len;
    };

    const unsigned char *p = reinterpret_cast<const unsigned char *>(In.data());
    const unsigned char *end = p + In.size();
    const HeadFilter f(t);
    // Runs of pass-through bytes go over in 16-byte copies straight from the input;
    // the copies read up to 32 bytes ahead, so the last stretch is left to the
    // byte-wise loop below.
    for (; end - p >= 32; p += 16) {
        unsigned m = f.Mask(p);
        unsigned prev = 0;
        for (; m != 0; m &= m - 1) {
            const unsigned pos = static_cast<unsigned>(__builtin_ctz(m));
            std::memcpy(w, p + prev, 16);
            w += pos - prev;
            put(p[pos]);
            prev = pos + 1;
        }
        std::memcpy(w, p + prev, 16);
        w += 16 - prev;
        if (w >= buf + Stage) flush();
    }
    for (; p < end; ++p) {
        put(*p);
        if (w >= buf + Stage) flush();
    }
    flush();
}

}  // namespace

LSys::LSys() : NumRules(0) {}

LSys::~LSys() { Kill(); }

void LSys::AddRule(char Head, std::string Body) {
    RuleHeads.push_back(Head);
    RuleBodies.push_back(std::move(Body));
    ++NumRules;
}

void LSys::Kill() {
    RuleHeads.clear();
    RuleBodies.clear();
    NumRules = 0;
}

void LSys::Process() {
    if (NumRules == 0 || CurrentString.empty()) return;
    std::string Out = Rewritten();
    CurrentString.swap(Out);
}

std::size_t LSys::GrownLength(long long Steps, std::size_t Limit) const {
    // Lengths grow by a matrix: entry (h, j) of its power counts the symbols j that one
    // symbol h becomes, for every head h; all other symbols are one column, as they stay.
    // Repeated squaring takes log2(Steps) products, and every count stops at Limit + 1.
    const std::size_t Cap = Limit + 1;
    auto Add = [Cap](std::size_t a, std::size_t b) { return a >= Cap - b ? Cap : a + b; };
    auto Times = [Cap](std::size_t a, std::size_t b) { return a && b > Cap / a ? Cap : std::min(a * b, Cap); };
    int Rule[256];
    std::fill(std::begin(Rule), std::end(Rule), -1);
    for (int i = 0; i < NumRules; ++i) Rule[static_cast<unsigned char>(RuleHeads[i])] = i;
    int Slot[256];
    std::size_t n = 0;
    for (int c = 0; c < 256; ++c) Slot[c] = Rule[c] < 0 ? -1 : static_cast<int>(n++);
    const std::size_t Other = n++;
    using Matrix = std::vector<std::size_t>;
    auto Product = [&](const Matrix &a, const Matrix &b) {
        Matrix p(n * n, 0);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t k = 0; k < n; ++k)
                if (a[i * n + k])
                    for (std::size_t j = 0; j < n; ++j)
                        p[i * n + j] = Add(p[i * n + j], Times(a[i * n + k], b[k * n + j]));
        return p;
    };
    Matrix Step(n * n, 0), Power(n * n, 0);
    for (int c = 0; c < 256; ++c) {
        if (Rule[c] < 0) continue;
        for (const char s : RuleBodies[Rule[c]]) {
            const int j = Slot[static_cast<unsigned char>(s)];
            std::size_t &e = Step[Slot[c] * n + (j < 0 ? Other : static_cast<std::size_t>(j))];
            e = Add(e, 1);
        }
    }
    Step[Other * n + Other] = 1;
    for (std::size_t i = 0; i < n; ++i) Power[i * n + i] = 1;
    for (; Steps > 0; Steps >>= 1) {
        if (Steps & 1) Power = Product(Power, Step);
        if (Steps > 1) Step = Product(Step, Step);
    }
    std::size_t Grown[256];
    for (int c = 0; c < 256; ++c) {
        const std::size_t Row = Slot[c] < 0 ? Other : static_cast<std::size_t>(Slot[c]);
        Grown[c] = 0;
        for (std::size_t j = 0; j < n; ++j) Grown[c] = Add(Grown[c], Power[Row * n + j]);
    }
    std::size_t Total = 0;
    for (const char c : CurrentString) Total = Add(Total, Grown[static_cast<unsigned char>(c)]);
    return Total;
}

std::string LSys::Rewritten() const {
    if (NumRules == 0 || CurrentString.empty()) return CurrentString;
    const RuleTable t(*this);
    std::string Out;
    Out.reserve(OutputLength(CurrentString, t));
    if (t.Longest <= 16)
        Rewrite<16>(CurrentString, t, Out);
    else if (t.Longest <= Slot)
        Rewrite<Slot>(CurrentString, t, Out);
    else
        Rewrite<0>(CurrentString, t, Out);
    return Out;
}

std::string LSys::GetBranch(std::string Text) {
    int Depth = 0;
    for (std::size_t i = 1; i < Text.size(); ++i) {
        const char x = Text[i];
        if (Depth == 0 && x == ']') return Text.substr(1, i - 1);
        if (x == '[') ++Depth;
        if (x == ']') --Depth;
    }
    return std::string();
}

char LSys::GetRandomChar(int n, RandomSource &Random) {
    switch (Random.Draw(14)) {
    case 0:
    case 3:
        return '+';
    case 1:
    case 4:
        return '-';
    case 9:
    case 10:
        return LeadingDigit(Random.Draw(n));
    case 11:
        return 'O';
    case 12:
        return 'o';
    case 13:
        return '!';
    default:
        return '.';
    }
}

void LSys::RandomiseRules(RandomSource &Random) {
    Kill();
    CurrentString = "0";
    const int n = Random.Draw(9) + 1;
    for (int i = 0; i < n; ++i) {
        const int len = Random.Draw(10) + 5;
        std::string Body;
        for (int j = 0; j < len; ++j) Body += GetRandomChar(n, Random);
        AddRule(static_cast<char>('0' + i), std::move(Body));
    }
}

LSys LSys::Mutate(int Rate, RandomSource &Random) {
    LSys m(*this);
    m.CurrentString = "0";
    // Without rules there is nothing to duplicate or walk: the copy stays rule-less.
    if (m.NumRules == 0) return m;

    if (Random.Draw(100) < Rate) {
        const int k = Random.Draw(m.NumRules);
        std::string Body = m.RuleBodies[k];
        const char Head = LeadingDigit(Random.Draw(m.NumRules));
        m.AddRule(Head, std::move(Body));
    }

    for (int p = 0; p < m.NumRules; ++p) {
        if (Random.Draw(100) < Rate) m.RuleHeads[p] = LeadingDigit(Random.Draw(m.NumRules));
        const std::string &Old = m.RuleBodies[p];
        std::string Body;
        for (const char x : Old) {
            if (Random.Draw(100) >= Rate) {
                Body += x;
                continue;
            }
            const char y = GetRandomChar(m.NumRules, Random);
            if (Random.Draw(100) < 20) Body += GetRandomChar(m.NumRules, Random);
            if (Random.Draw(100) > 20) Body += y;
        }
        m.RuleBodies[p] = std::move(Body);
    }
    return m;
}

float RandFloat(float min, float max, RandomSource &Random) { return min + (max - min) * 0.0001f * Random.Draw(10000); }

void LSys::StreamOut(std::ostream &out) {
    ClassicFormat Classic(out);
    out << 1 << ' ' << CurrentString.size() << ' ';
    out.write(CurrentString.data(), static_cast<std::streamsize>(CurrentString.size()));
    out << NumRules << std::endl;
    for (int i = 0; i < NumRules; ++i) {
        out.put(RuleHeads[i]);
        out << ' ' << RuleBodies[i].size() << ' ';
        out.write(RuleBodies[i].data(), static_cast<std::streamsize>(RuleBodies[i].size()));
        out << std::endl;
    }
    out << std::endl;
}

void LSys::StreamIn(std::istream &in) {
    ClassicFormat Classic(in);
    Kill();
    CurrentString.clear();

    int Format = 0;
    if (!(in >> Format)) return;
    if (!ReadCounted(in, CurrentString)) return;
    int Count = 0;
    if (!(in >> Count)) return;
    // Rules join only once their head and length have been read, so the arrays and the
    // count agree however early the text breaks off.
    for (int i = 0; i < Count; ++i) {
        char Head = 0;
        if (!(in >> Head)) return;
        std::string Body;
        if (!ReadCounted(in, Body)) return;
        AddRule(Head, std::move(Body));
    }
}

void LSys::SaveRules(std::string) {
    // Opened once per run and kept open, so the blocks of all calls follow each other.
    static const int Log = ::open("log.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (Log < 0) return;
    std::string Block = "LSys rules output\n\nCurrentString : " + CurrentString + "\n\n";
    for (int i = 0; i < NumRules; ++i) {
        Block += "Rule " + std::to_string(i) + " Replace : ";
        Block += RuleHeads[i];
        Block += " With : " + RuleBodies[i] + "\n";
    }
    Block += "\nend\n";
    WriteAll(Log, Block);
}
