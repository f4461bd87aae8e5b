// The host's patch file: which modules a set-up holds, each module's own text (from its
// StreamOut, read back with its StreamIn) and the wires between their ports. The layout,
// line by line:
//
//   gremmel-host patch 1
//   modules N
//   module I TYPE BYTES        then exactly BYTES bytes of module text and a line end
//   ...                        (one per module, I counting from 0)
//   wires M
//   wire FROM OUTPUT TO INPUT  (M of them)
//   end
//
// A module's text is delimited by its byte count alone, so it may hold anything, and a
// module reads only its own bytes.
#pragma once

#include <iosfwd>
#include <string>

class Rack;

class PatchFile {
public:
    static void Write(Rack &R, std::ostream &Out);
    // Replaces the file at Path through an OutputFile; throws HostError.
    static void Save(Rack &R, const std::string &Path);
    // Reads a whole patch into R, replacing what R held. Throws HostError naming Name and
    // the line at fault; R is left as it was then.
    static void Read(Rack &R, std::istream &In, const std::string &Name);
    static void Load(Rack &R, const std::string &Path);

    static constexpr const char *Header = "gremmel-host patch 1";
};
