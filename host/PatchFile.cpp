/*
 * Saves a rack as text and rebuilds one from it. Writing goes through a stream buffer into an
 * OutputFile, which replaces the target only once everything has succeeded. Reading loads the
 * whole text, walks it with a cursor and builds a second rack from it; the caller's rack is
 * touched only by the final Replace, so an exception on the way leaves it as it was. Module texts
 * are cut out by byte count, all else is taken line by line.
 */
#include "host/PatchFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "host/HostError.h"
#include "host/OutputFile.h"
#include "host/Rack.h"

namespace {

// An output stream buffer that hands everything to a stdio stream, so a patch goes
// straight into its OutputFile however large its module texts are.
class StdioBuffer : public std::streambuf {
public:
    // No put area is set, so single characters go to overflow and strings to xsputn at once; File
    // stays the caller's to close.
    explicit StdioBuffer(FILE *f) : File(f) {}

protected:
    // An eof argument carries no character to write, so it is answered with success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return File && std::fputc(c, File) != EOF ? c : traits_type::eof();
    }
    // A short count, or 0 for a null File, makes the ostream set badbit, which Save checks.
    std::streamsize xsputn(const char *s, std::streamsize n) override {
        return File ? std::streamsize(std::fwrite(s, 1, size_t(n), File)) : 0;
    }

private:
    FILE *File;
};

}  // namespace

void PatchFile::Write(Rack &R, std::ostream &Out) {
    Out << Header << '\n' << "modules " << R.Size() << '\n';
    for (int i = 0; i < R.Size(); i++) {
        // The text is gathered first because its byte count has to stand on the line before it.
        std::ostringstream Text;
        R.Plugin(i).StreamOut(Text);
        const std::string &t = Text.str();
        Out << "module " << i << ' ' << R.Modules[i].TypeID << ' ' << t.size() << '\n';
        Out.write(t.data(), static_cast<std::streamsize>(t.size()));
        Out << '\n';
    }
    Out << "wires " << R.Wires.size() << '\n';
    for (const Rack::Wire &w : R.Wires)
        Out << "wire " << w.From << ' ' << w.Output << ' ' << w.To << ' ' << w.Input << '\n';
    Out << "end\n";
}

void PatchFile::Save(Rack &R, const std::string &Path) {
    // If a module's StreamOut throws, the destructor removes the temporary and the old file at
    // Path stays.
    OutputFile File(Path);
    std::string Error;
    if (!File.Ready(Error)) throw HostError(Error);
    {
        StdioBuffer Buffer(File.Stream());
        std::ostream Out(&Buffer);
        Write(R, Out);
        if (!Out) File.Fail("cannot write '" + Path + "': " + std::strerror(errno ? errno : EIO));
    }
    if (!File.Commit(Error)) throw HostError(Error);
}

namespace {

// Walks the file text line by line, keeping the line number for messages.
class Reader {
public:
    Reader(const std::string &Text, const std::string &Name) : Text(Text), Name(Name), Pos(0), Line(0) {}

    [[noreturn]] void Fail(const std::string &Why) const {
        throw HostError(Name + ": line " + std::to_string(Line) + ": " + Why);
    }

    // The next line without its end; fails at the end of the text.
    std::string NextLine(const char *Expected) {
        if (Pos >= Text.size()) {
            ++Line;
            Fail(std::string("the patch ends where ") + Expected + " should be");
        }
        std::string::size_type End = Text.find('\n', Pos);
        // Also accepts a last line without a line end, such as a bare "end".
        if (End == std::string::npos) End = Text.size();
        std::string l = Text.substr(Pos, End - Pos);
        Pos = End + 1;
        ++Line;
        return l;
    }

    // Splits a line into words at single blanks and checks the leading keyword.
    std::vector<std::string> Words(const std::string &Keyword, std::size_t Count, const char *Form) {
        std::string l = NextLine(Form);
        std::vector<std::string> w;
        std::istringstream s(l);
        for (std::string x; s >> x;) w.push_back(x);
        // Count includes the keyword: "modules 3" has a Count of 2. The size test comes first so
        // that w[0] exists.
        if (w.size() != Count || w[0] != Keyword) Fail(std::string("expected '") + Form + "'");
        return w;
    }

    long long Number(const std::string &Word, long long Max, const char *What) const {
        // Eighteen digits stay below 10^18 and so fit a long long, which keeps stoll from
        // throwing; a sign is refused as a non-digit.
        if (Word.empty() || Word.size() > 18 || Word.find_first_not_of("0123456789") != std::string::npos)
            Fail(std::string(What) + " '" + Word + "' is not a number");
        long long v = std::stoll(Word);
        if (v > Max) Fail(std::string(What) + " " + Word + " is too large");
        return v;
    }

    std::string Bytes(std::size_t n) {
        std::size_t Left = Text.size() - Pos;
        if (n > Left)
            Fail("the module text is cut short: " + std::to_string(n) + " bytes announced, " + std::to_string(Left) +
                 " left");
        std::string b = Text.substr(Pos, n);
        for (char c : b)
            if (c == '\n') ++Line;
        Pos += n;
        // Catches a wrong count: with 3 announced for "abcd", Text[Pos] is 'd' and not the line
        // end.
        if (Pos >= Text.size() || Text[Pos] != '\n') Fail("the module text does not end where its byte count says");
        ++Pos;
        return b;
    }

    bool AtEnd() const { return Text.find_first_not_of(" \t\r\n", Pos) == std::string::npos; }

    const std::string &Text;
    const std::string &Name;
    std::size_t Pos;
    int Line;
};

}  // namespace

void PatchFile::Read(Rack &R, std::istream &In, const std::string &Name) {
    std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (In.bad()) throw HostError("cannot read patch " + Name);
    Reader r(Text, Name);
    if (r.NextLine("the header") != Header) r.Fail(std::string("not a gremmel-host patch (expected '") + Header + "')");

    // Built with R's own block size and sample rate, which Replace requires to match, and with its
    // factory.
    Rack New(R.Info->BufferSize, R.Info->SampleRate, R.Make);
    long long Count = r.Number(r.Words("modules", 2, "modules COUNT")[1], INT_MAX, "the module count");
    for (long long i = 0; i < Count; i++) {
        std::vector<std::string> w = r.Words("module", 4, "module NUMBER TYPE BYTES");
        if (r.Number(w[1], INT_MAX, "the module number") != i) r.Fail("expected module " + std::to_string(i));
        int Type = static_cast<int>(r.Number(w[2], INT_MAX, "the module type"));
        long long Size = r.Number(w[3], LLONG_MAX, "the byte count");
        // Taken before Bytes, which raises r.Line for line ends inside the module text.
        int HeadLine = r.Line;
        std::istringstream ModuleText(r.Bytes(static_cast<std::size_t>(Size)));
        try {
            New.Add(Type);
        } catch (const HostError &e) {
            throw HostError(Name + ": line " + std::to_string(HeadLine) + ": " + e.what());
        }
        New.Plugin(static_cast<int>(i)).StreamIn(ModuleText);
        // fail() ignores a plain end of stream, so a module may read its text right to the end.
        if (ModuleText.fail())
            throw HostError(Name + ": line " + std::to_string(HeadLine) + ": module " + std::to_string(i) +
                            " could not read its text");
    }

    long long WireCount = r.Number(r.Words("wires", 2, "wires COUNT")[1], INT_MAX, "the wire count");
    for (long long i = 0; i < WireCount; i++) {
        std::vector<std::string> w = r.Words("wire", 5, "wire FROM OUTPUT TO INPUT");
        int v[4];
        // "wire 0 1 2 0" gives v = {0, 1, 2, 0}: output 1 of module 0 feeds input 0 of module 2.
        // The INT_MAX bound keeps the cast lossless.
        for (int k = 0; k < 4; k++) v[k] = static_cast<int>(r.Number(w[k + 1], INT_MAX, "the port or module number"));
        // Has to precede Connect, which would silently replace the earlier wire.
        if (New.InputWired(v[2], v[3]))
            r.Fail("input " + std::to_string(v[3]) + " of module " + std::to_string(v[2]) + " is wired twice");
        try {
            New.Connect(v[0], v[1], v[2], v[3]);
        } catch (const HostError &e) {
            r.Fail(e.what());
        }
    }
    if (r.NextLine("'end'") != "end") r.Fail("expected 'end'");
    if (!r.AtEnd()) {
        ++r.Line;
        r.Fail("text after 'end'");
    }
    R.Replace(New);
}

void PatchFile::Load(Rack &R, const std::string &Path) {
    // Binary mode keeps the byte counts true on platforms that translate line ends.
    std::ifstream f(Path, std::ios::binary);
    if (!f) throw HostError("cannot open patch " + Path + ": " + std::strerror(errno));
    Read(R, f, Path);
}
