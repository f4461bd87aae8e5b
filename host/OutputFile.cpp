#include "host/OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Reason(const std::string &Path, int Errno) {
    return "cannot write '" + Path + "': " + std::strerror(Errno);
}

}  // namespace

OutputFile::OutputFile(const std::string &p) : Path(p) {
    if (Path.empty()) {
        Problem = "no output file named";
        return;
    }
    // The temporary sits beside the target so that the final rename stays on one file
    // system and is atomic; hidden so that a crashed run's leftover is easy to tell.
    std::string::size_type Slash = Path.rfind('/');
    std::string Dir = Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
    std::string Base = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    if (Base.empty()) {
        Problem = Reason(Path, EISDIR);
        return;
    }
    std::string Template = Dir + "." + Base + ".XXXXXX";
    std::vector<char> Name(Template.begin(), Template.end());
    Name.push_back('\0');
    Descriptor = mkstemp(Name.data());
    if (Descriptor < 0) {
        Problem = Reason(Path, errno);
        return;
    }
    TempPath = Name.data();
    // mkstemp makes the file private; the result should get the usual permissions.
    mode_t Mask = umask(0);
    umask(Mask);
    fchmod(Descriptor, 0666 & ~Mask);
}

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Ready(std::string &Error) const {
    if (Problem.empty()) return true;
    Error = Problem;
    return false;
}

FILE *OutputFile::Stream() {
    if (!File && Descriptor >= 0) {
        File = fdopen(Descriptor, "wb");
        if (!File) Fail(Reason(Path, errno));
    }
    return File;
}

void OutputFile::Fail(const std::string &Why) {
    if (Problem.empty()) Problem = Why;
}

bool OutputFile::Commit(std::string &Error) {
    if (Problem.empty() && Descriptor < 0) Problem = "'" + Path + "' was already written";
    if (Problem.empty()) {
        // The rename must not reach the disk before the data does, or a crash could
        // leave the target empty.
        if (File && fflush(File) != 0) Fail(Reason(Path, errno));
        if (File && ferror(File)) Fail(Reason(Path, EIO));
        if (Problem.empty() && fsync(Descriptor) != 0) Fail(Reason(Path, errno));
        int Closed = File ? fclose(File) : close(Descriptor);
        File = nullptr;
        Descriptor = -1;
        if (Closed != 0) Fail(Reason(Path, errno));
        if (Problem.empty() && rename(TempPath.c_str(), Path.c_str()) != 0) Fail(Reason(Path, errno));
        if (Problem.empty()) {
            TempPath.clear();
            return true;
        }
    }
    Abandon();
    Error = Problem;
    return false;
}

void OutputFile::Abandon() {
    if (File)
        fclose(File);
    else if (Descriptor >= 0)
        close(Descriptor);
    File = nullptr;
    Descriptor = -1;
    if (!TempPath.empty()) unlink(TempPath.c_str());
    TempPath.clear();
}
