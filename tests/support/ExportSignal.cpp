/*
 * Builds note and trigger tracks sample by sample and passes them to a sink in blocks. MakeSignal
 * gets its pitch values from EncodePitch and fills the gaps between notes as it goes. Shell
 * commands run through RunCommand, which ScratchDir also uses to remove its directory.
 */
#include "support/ExportSignal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <stdexcept>

#include "support/HostProcess.h"

float EncodePitch(double Hz) {
    // Maps 0 to 13000 Hz onto -1 to 1, so 6500 Hz gives about 0 and silence is -1.
    const float k = 1.0f / 13000.0f;
    return float(Hz * double(k) * 2.0 - 1.0);
}

// Notes must come in ascending order, without overlap and within Length, since no index is
// checked.
SynthSignal MakeSignal(long long Length, const std::vector<SynthNote> &Notes, bool Cut) {
    SynthSignal s;
    s.Note.assign(size_t(Length), -1.0f);
    s.Trig.assign(size_t(Length), 0.0f);
    long long Next = 0;
    float Last = -1.0f;
    for (const SynthNote &n : Notes) {
        for (long long i = Next; i < n.Start; i++) s.Note[i] = Cut ? -1.0f : Last;
        Last = EncodePitch(n.Hz);
        for (long long i = n.Start; i < n.End; i++) {
            s.Note[i] = Last;
            s.Trig[i] = 1.0f;
        }
        Next = n.End;
    }
    for (long long i = Next; i < Length; i++) s.Note[i] = Cut ? -1.0f : Last;
    return s;
}

void Feed(BlockSink &Sink, const SynthSignal &s, int Block) {
    for (size_t i = 0; i < s.Note.size(); i += Block) {
        int n = int(std::min(size_t(Block), s.Note.size() - i));
        Sink.Write(&s.Note[i], &s.Trig[i], n);
    }
}

ScratchDir::ScratchDir() {
    char Template[] = "/tmp/gremmel-export.XXXXXX";
    if (!mkdtemp(Template)) throw std::runtime_error("mkdtemp failed");
    Path = Template;
}

ScratchDir::~ScratchDir() {
    int Status;
    // The chmod comes first because rm cannot empty a directory that lacks write permission.
    RunCommand("chmod -R u+rwx '" + Path + "' && rm -rf '" + Path + "'", Status);
}

std::vector<std::string> ScratchDir::Entries() const {
    std::vector<std::string> Names;
    if (DIR *d = opendir(Path.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") Names.push_back(n);
        }
        closedir(d);
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

std::string RunCommand(const std::string &Command, int &Status) {
    // In a list of commands the redirection covers only the last one; what the others write to
    // standard error arrives in p.Err.
    const HostProcess p = HostProcess::Run("/bin/sh", {"-c", Command + " 2>&1"});
    Status = p.Status;
    return p.Out + p.Err;
}
