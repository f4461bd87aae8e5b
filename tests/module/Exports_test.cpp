// The library's face to the host: exactly three unmangled entry points, reached the way a
// host reaches them (dlopen and dlsym), and an icon that real image readers accept.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <FL/Fl_Pixmap.H>
#include <gtest/gtest.h>

#include "framework/TavrinPlugin.h"
#include "module/Exports.h"
#include "module/gremmel.h"
#include "support/ExportSignal.h"

namespace {

const std::string Library = std::string(GREMMEL_BINARY_DIR) + "/libgremmel.so";

// The exit status is dropped, so a caller judges a command by its text alone: one that fails shows
// up as output that differs from what the test expects.
std::string Output(const std::string &Command) {
    int Status = 0;
    return RunCommand(Command, Status);
}

// The icon's size line: width, height, colours, characters per pixel.
struct IconHeader {
    int Width = 0, Height = 0, Colours = 0, CharsPerPixel = 0;
};

// Reads only the first string of the icon. A field that cannot be read ends up 0, and so do those
// after it, so a short size line fails the comparisons in the test.
IconHeader HeaderOf(const char *const *Icon) {
    IconHeader h;
    std::istringstream(Icon[0]) >> h.Width >> h.Height >> h.Colours >> h.CharsPerPixel;
    return h;
}

}  // namespace

TEST(Exports, LibraryExportsExactlyTheThreeEntryPoints) {
    // For defined symbols nm prints address, kind and name, which is why the loop reads three
    // words at a time. Undefined symbols have no address and would shift the columns. A C++
    // mangled name would appear as a different string and break the equality.
    std::istringstream Symbols(Output("nm -D --defined-only '" + Library + "'"));
    std::set<std::string> Names;
    std::string Address, Kind, Name;
    while (Symbols >> Address >> Kind >> Name) Names.insert(Name);
    EXPECT_EQ(Names, (std::set<std::string>{"CreateInstance", "GetIcon", "GetID"}));
}

TEST(Exports, HostFindsAndUsesTheEntryPointsByName) {
    // RTLD_NOW resolves the library's undefined functions here, so one that is missing fails the
    // load instead of a later call.
    void *Handle = dlopen(Library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(Handle, nullptr) << dlerror();
    // dlsym returns a bare address, so nothing checks these signatures; they must be kept equal to
    // the real ones by hand.
    auto Create = reinterpret_cast<TavrinPlugin *(*)()>(dlsym(Handle, "CreateInstance"));
    auto Icon = reinterpret_cast<const char **(*)()>(dlsym(Handle, "GetIcon"));
    auto Id = reinterpret_cast<int (*)()>(dlsym(Handle, "GetID"));
    ASSERT_TRUE(Create && Icon && Id);

    EXPECT_EQ(Id(), 100);
    EXPECT_EQ(Id(), 100);
    // Both calls must give the same address, so the table is not built anew for each call.
    EXPECT_EQ(Icon(), Icon());
    EXPECT_STREQ(Icon()[0], "35 36 157 2");

    TavrinPlugin *m = Create();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetName(), "gremmel");
    EXPECT_EQ(m->Version, 2);
    std::ostringstream Text;
    m->StreamOut(Text);
    EXPECT_EQ(Text.str().substr(0, Text.str().find('\n')), "2  0.5 0 0 0 0 0 2 0 0 64 64");
    // The destructor's code lives in the library, so the module has to go before dlclose may unmap
    // it.
    delete m;
    dlclose(Handle);
}

TEST(Exports, CreateInstanceMakesAFreshModule) {
    TavrinPlugin *p = CreateInstance();
    // This calls the entry point linked into the test itself, so the cast can reach the concrete
    // type and its members.
    gremmel *m = dynamic_cast<gremmel *>(p);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GUI, nullptr);
    EXPECT_EQ(m->Patterns[0].CurrentString, "0");
    delete p;
}

TEST(Exports, IconIsAWellFormedXpm) {
    const char **Icon = GetIcon();
    const IconHeader h = HeaderOf(Icon);
    ASSERT_EQ(h.Width, 35);
    ASSERT_EQ(h.Height, 36);
    ASSERT_EQ(h.Colours, 157);
    ASSERT_EQ(h.CharsPerPixel, 2);

    std::set<std::string> Codes, Colours, Used;
    // The array carries no length, so these fixed bounds rely on the header asserts above. String
    // 0 is the size line, 1 to 157 are the colours and 158 to 193 the rows: 1 + 157 + 36 = 194
    // strings.
    for (int i = 1; i <= 157; ++i) {
        const std::string Line = Icon[i];
        ASSERT_GE(Line.size(), 5u) << i;
        ASSERT_EQ(Line.substr(2, 3), " c ") << Line;
        Codes.insert(Line.substr(0, 2));
        // A line such as "ab c #102030" splits into code "ab" and colour "#102030". The size check
        // above keeps substr(5) within the string.
        Colours.insert(Line.substr(5));
    }
    EXPECT_EQ(Codes.size(), 157u) << "pixel codes are distinct";
    EXPECT_EQ(Colours.size(), 157u) << "colours are distinct";
    for (int y = 0; y < 36; ++y) {
        const std::string Row = Icon[158 + y];
        ASSERT_EQ(Row.size(), 70u) << "row " << y;
        for (int x = 0; x < 35; ++x) {
            const std::string Code = Row.substr(2 * x, 2);
            ASSERT_TRUE(Codes.count(Code)) << "row " << y << " pixel " << x;
            Used.insert(Code);
        }
    }
    // Each used code was found in Codes, so equal counts mean equal sets.
    EXPECT_EQ(Used.size(), 157u) << "every colour appears in the picture";

    Fl_Pixmap Pixmap(Icon);
    EXPECT_EQ(Pixmap.w(), 35);
    EXPECT_EQ(Pixmap.h(), 36);
    EXPECT_EQ(Pixmap.fail(), 0);
}

TEST(Exports, ImageMagickReadsTheIcon) {
    char Path[] = "/tmp/gremmel-icon-XXXXXX.xpm";
    // The 4 is the length of ".xpm", which must stay behind the replaced X's. The name is written
    // into Path, hence an array and not a pointer to a literal.
    const int fd = mkstemps(Path, 4);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The enclosing block closes and so flushes the file before identify reads it.
        std::ofstream f(Path);
        f << "/* XPM */\nstatic const char *icon[] = {\n";
        const char **Icon = GetIcon();
        for (int i = 0; i < 194; ++i) f << '"' << Icon[i] << '"' << (i < 193 ? ",\n" : "\n};\n");
    }
    // %k is the number of distinct colours. Standard error is joined in so that a complaint
    // appears in the failed comparison.
    const std::string Out = Output(std::string("identify -format '%m %wx%h %k' '") + Path + "' 2>&1");
    std::remove(Path);
    EXPECT_EQ(Out, "XPM 35x36 157");
}
