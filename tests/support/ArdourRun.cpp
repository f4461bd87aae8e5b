/*
 * Starts the command in a fresh ChildProcess until a run ends without failing by itself or no
 * retry is left, and keeps the last run's status and output in the object.
 */
#include "support/ArdourRun.h"

#include <algorithm>
#include <iostream>

#include "support/ChildProcess.h"

ArdourRun::ArdourRun(const std::vector<std::string> &Command, const std::vector<std::string> &Env,
                     const std::string &Log, Clock::time_point Deadline, const std::function<void()> &Fresh) {
    while (Tried < Runs) {
        ++Tried;
        if (Fresh) Fresh();
        ChildProcess a(Command, Env, Log);
        const double Left = std::chrono::duration<double>(Deadline - Clock::now()).count();
        // The wait is the smaller of the time left and RunLimit, but at least 1 s: 90 s left gives
        // 60, 20 gives 20.
        Status = a.Wait(std::max(std::min(Left, RunLimit), 1.0));
        const bool Hung = Status < 0;
        if (Hung) a.Stop();
        Output = a.Output();
        if (Hung) Status = -1;
        // A port registered twice ends the script before it placed anything (the track is
        // missing), or Ardour with it.
        const bool PortClash = Status != 0 && Output.find("Port already exists") != std::string::npos;
        const bool ByItself = Hung || PortClash || ChildProcess::CrashedByItself(Status);
        // The last result stands even if it is a failure, once the tries are used up or five
        // seconds or less remain.
        if (!ByItself || Tried == Runs || Clock::now() + std::chrono::seconds(5) >= Deadline) return;
        std::cerr << "Ardour "
                  << (Hung        ? "hung"
                      : PortClash ? "registered a port twice"
                                  : "crashed")
                  << " by itself (run " << Tried << ", status " << Status << "): running it again\n";
    }
}
