// The product on its own: built with tests off while the test packages are hidden from
// CMake, packed by scripts/deb.sh (as `make deb` does), checked by lintian, and installed
// into a fresh Debian 12 by fresh_debian.sh, which also runs `make install` there. Not in
// the main suite: `make test` runs this program as a stage of its own. The package is built
// once a run into build/packaging/, under a lock that keeps two runs apart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/HostProcess.h"

namespace fs = std::filesystem;

namespace {

const fs::path Source = GREMMEL_SOURCE_DIR;
const fs::path Work = fs::path(GREMMEL_BINARY_DIR) / "packaging";

// Libraries and packages only the tests, benchmarks and real-host checks may need.
const std::vector<std::string> TestOnly = {"gtest", "gmock", "lilv", "benchmark", "jack"};

struct Outcome {
    int Status = -1;
    std::string Out;  // standard output and error together
};

Outcome Shell(const std::string &Command) {
    const HostProcess R = HostProcess::Run("/bin/sh", {"-c", Command + " 2>&1"});
    return {R.Status, R.Out};
}

// The builds and fresh Debian runs take minutes, past HostProcess's limit: each gets ten,
// and is stopped by its pid after that (the scripts clean up on SIGTERM). Its output is
// kept in build/packaging/Name.log.
Outcome Long(const std::string &Program, const std::vector<std::string> &Env, const std::string &Name) {
    fs::create_directories(Work);
    ChildProcess Child({"/bin/sh", "-c", "exec " + Program}, Env, (Work / (Name + ".log")).string());
    Outcome R;
    R.Status = Child.Wait(600);
    R.Out = Child.Output();
    return R;
}

std::string Quoted(const fs::path &P) { return "'" + P.string() + "'"; }

std::vector<std::string> Lines(const std::string &Text) {
    std::vector<std::string> L;
    for (const std::string &Line : HostProcess::Lines(Text))
        if (!Line.empty()) L.push_back(Line);
    return L;
}

// Holds the lock on build/packaging for the life of the test process.
void TakeTurn() {
    static int Fd = -1;
    if (Fd >= 0) return;
    fs::create_directories(Work);
    Fd = open((Work / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(flock(Fd, LOCK_EX), 0);
}

struct Package {
    Outcome Build;
    fs::path Product = Work / "product";
    fs::path Deb;
};

// deb.sh configures the product with GoogleTest and Google Benchmark out of CMake's reach
// and a pkg-config that knows no test library, so any product need of them fails the build.
const Package &Built() {
    static Package P;
    static bool Done = false;
    if (Done) return P;
    Done = true;
    TakeTurn();
    const fs::path Bin = Work / "bin";
    fs::create_directories(Bin);
    {
        std::ofstream W(Bin / "pkg-config");
        W << "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in ";
        for (const std::string &T : TestOnly) W << (&T == &TestOnly.front() ? "" : "|") << "*" << T << "*";
        W << ") exit 1;; esac; done\nexec /usr/bin/pkg-config \"$@\"\n";
    }
    fs::permissions(Bin / "pkg-config", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    fs::remove_all(Work / "out");
    fs::create_directories(Work / "graph");
    P.Build = Long("bash " + Quoted(Source / "scripts/deb.sh") + " -o " + Quoted(Work / "out") + " " +
                       Quoted(P.Product) + " -- -DPKG_CONFIG_EXECUTABLE=" + Quoted(Bin / "pkg-config") +
                       " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON" +
                       " --graphviz=" + Quoted(Work / "graph/product.dot"),
                   {"JOBS=4"}, "product");
    const std::vector<std::string> L = Lines(P.Build.Out);
    if (P.Build.Status == 0 && !L.empty()) P.Deb = L.back();
    return P;
}

std::string Field(const fs::path &Deb, const std::string &Name) {
    Outcome F = Shell("dpkg-deb -f " + Quoted(Deb) + " " + Name);
    while (!F.Out.empty() && F.Out.back() == '\n') F.Out.pop_back();
    return F.Out;
}

}  // namespace

TEST(ProductBuild, NeedsNoTestPackageAndLinksNoTestLibrary) {
    const Package &P = Built();
    ASSERT_EQ(P.Build.Status, 0) << P.Build.Out;

    const std::string Graph = FileText((Work / "graph/product.dot").string());
    ASSERT_NE(Graph.find("gremmel_lv2"), std::string::npos) << Graph;
    for (const std::string &T : TestOnly) EXPECT_EQ(Graph.find(T), std::string::npos) << T << " in\n" << Graph;
    EXPECT_EQ(Graph.find("_test"), std::string::npos) << Graph;

    for (const char *F : {"gremmel", "gremmel-host", "gremmel-shape", "libgremmel.so", "lv2/gremmel.lv2/gremmel.so",
                          "lv2/gremmel.lv2/gremmel_ui.so"}) {
        const Outcome Needed = Shell("readelf -d " + Quoted(P.Product / F));
        ASSERT_EQ(Needed.Status, 0) << F << ": " << Needed.Out;
        for (const std::string &T : TestOnly)
            EXPECT_EQ(Needed.Out.find("lib" + T), std::string::npos) << F << " needs " << T;
    }
}

TEST(DependencyLists, BuildListHoldsNoTestOrBenchmarkPackage) {
    const std::string Deps = "bash " + Quoted(Source / "scripts/deps.sh") + " --list ";
    const Outcome Build = Shell(Deps + "build"), Others = Shell(Deps + "test bench");
    ASSERT_EQ(Build.Status, 0) << Build.Out;
    ASSERT_EQ(Others.Status, 0) << Others.Out;
    const std::vector<std::string> B = Lines(Build.Out), O = Lines(Others.Out);
    const std::set<std::string> BuildSet(B.begin(), B.end()), OtherSet(O.begin(), O.end());
    for (const char *Needed : {"cmake", "libfltk1.3-dev", "lv2-dev"}) EXPECT_TRUE(BuildSet.count(Needed)) << Needed;
    for (const char *Heavy : {"ardour", "jalv", "jackd2", "libgtest-dev", "libgmock-dev", "liblilv-dev", "lilv-utils",
                              "libbenchmark-dev", "lintian", "debootstrap"}) {
        EXPECT_FALSE(BuildSet.count(Heavy)) << Heavy << " is in the build list";
        EXPECT_TRUE(OtherSet.count(Heavy)) << Heavy << " is in no test or benchmark list";
    }
    EXPECT_NE(Shell(Deps + "tests").Status, 0) << "an unknown list must be refused";
}

TEST(DebPackage, HoldsTheBundleToolsAndDocsAndLintianFindsNoError) {
    const Package &P = Built();
    ASSERT_EQ(P.Build.Status, 0) << P.Build.Out;
    const std::string Version =
        Lines(Shell("dpkg-parsechangelog -l " + Quoted(Source / "packaging/debian/changelog") + " -S Version").Out)
            .at(0);
    EXPECT_EQ(P.Deb.filename(), "gremmel_" + Version + "_" + Field(P.Deb, "Architecture") + ".deb");
    EXPECT_EQ(Field(P.Deb, "Package"), "gremmel");
    EXPECT_EQ(Field(P.Deb, "Version"), Version);
    const std::string Depends = Field(P.Deb, "Depends");
    for (const char *Lib : {"libc6 (>=", "libstdc++6", "libfltk1.3", "libsndfile1", "libpng16-16", "libx11-6"})
        EXPECT_NE(Depends.find(Lib), std::string::npos) << Lib << " missing from " << Depends;
    for (const std::string &T : TestOnly) EXPECT_EQ(Depends.find(T), std::string::npos) << Depends;

    const std::string Contents = Shell("dpkg-deb -c " + Quoted(P.Deb)).Out;
    for (const char *F :
         {"./usr/lib/lv2/gremmel.lv2/manifest.ttl", "./usr/lib/lv2/gremmel.lv2/gremmel.ttl",
          "./usr/lib/lv2/gremmel.lv2/gremmel_ui.ttl", "./usr/lib/lv2/gremmel.lv2/gremmel.so",
          "./usr/lib/lv2/gremmel.lv2/gremmel_ui.so", "./usr/lib/lv2/gremmel.lv2/presets/midi-bass-line.ttl",
          "./usr/lib/lv2/gremmel.lv2/presets/cv-bass-line.ttl", "./usr/lib/gremmel/libgremmel.so",
          "./usr/bin/gremmel -> ../lib/gremmel/gremmel", "./usr/bin/gremmel-host -> ../lib/gremmel/gremmel-host",
          "./usr/bin/gremmel-shape -> ../lib/gremmel/gremmel-shape", "./usr/share/doc/gremmel/copyright",
          "./usr/share/doc/gremmel/changelog.Debian.gz"})
        EXPECT_NE(Contents.find(std::string(F) + "\n"), std::string::npos) << F << " missing from\n" << Contents;
    for (const std::string &Entry : Lines(Contents)) EXPECT_NE(Entry.find(" root/root "), std::string::npos) << Entry;

    const Outcome Lint = Shell("lintian --fail-on error " + Quoted(P.Deb));
    EXPECT_EQ(Lint.Status, 0) << Lint.Out;
    EXPECT_EQ(Lint.Out.find("E: "), std::string::npos) << Lint.Out;
}

TEST(DebPackage, InstallsPlaysAndPurgesInAFreshDebian) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: it makes a Debian with debootstrap and mounts /proc in it";
    const Package &P = Built();
    ASSERT_EQ(P.Build.Status, 0) << P.Build.Out;
    const Outcome Fresh = Long("bash " + Quoted(Source / "tests/packaging/fresh_debian.sh") + " " + Quoted(P.Deb), {},
                               "fresh-debian-package");
    EXPECT_EQ(Fresh.Status, 0) << Fresh.Out;
}

TEST(MakeInstall, InAFreshDebianInstallsTheBuildPackagesAndNoTestPackage) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: it makes a Debian with debootstrap and mounts /proc in it";
    const Outcome Fresh =
        Long("bash " + Quoted(Source / "tests/packaging/fresh_debian.sh") + " --make-install " + Quoted(Source),
             {"JOBS=4"}, "fresh-debian-make-install");
    EXPECT_EQ(Fresh.Status, 0) << Fresh.Out;
}
