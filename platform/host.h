#pragma once
// The seam between the emulated PC and whatever a person sees and touches.
// The machine calls a host through this interface; a host feeds the machine
// through the "from the host" calls of keyboard.h and mouse.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

namespace audio {
class MusicSource;
}

// Thrown by a host that ends the run on its own (the headless host when the
// test's time is up); the machine then returns kStoppedByHost.
struct HostStop {};
inline constexpr int kStoppedByHost = -1;

// A child program as the machine starts it: argv, never a shell string.
struct ChildCommand {
    std::string program;
    std::vector<std::string> argv;
    std::vector<std::string> environment;  // empty: ours
    std::string folder;                    // where it runs
};

class Host {
  public:
    virtual ~Host() = default;

    // Monotonic time since the machine started.
    virtual std::uint64_t NowUs() = 0;

    // A safe point of the main flow: deliver waiting input into the machine,
    // and present a frame if one is due. Called very often: must be cheap
    // when there is nothing to do.
    virtual void Pump() = 0;
    // Until this time (NowUs) the host has nothing for Pump to do, unless the
    // machine is told otherwise (WakeSafePoints); 0 asks for every safe point.
    virtual std::uint64_t PumpDueUs() { return 0; }
    // A host with a timer of its own says true: safe points then read no
    // clock but a flag, and the machine tells the host when the next one is
    // due (WakeSafePointsAt); the host calls WakeSafePoints from its timer at
    // that time, or from its wait when it finds the time has passed. Reading
    // a real clock at every console call costs more than the drawing.
    virtual bool TimesSafePoints() { return false; }
    virtual void WakeSafePointsAt(std::uint64_t /*us*/) {}

    // The program has nothing to do before deadlineUs. Sleep until then,
    // or until input arrives; returning early is always allowed.
    virtual void Idle(std::uint64_t deadlineUs) = 0;
    // Another thread (one that watches a child's pseudo-terminal) may end
    // the Idle under way, or the next one, with WakeIdle; a host that cannot
    // says false, and such a caller looks for itself every few milliseconds.
    virtual bool CanWakeIdle() { return false; }
    // Safe from any thread.
    virtual void WakeIdle() {}

    // The program waits for input (a key poll with no work since the last
    // one, or a key read): what it drew should be seen now, not at the next
    // frame's time.
    virtual void AwaitInput() {}

    // Key polls found nothing, though the program did some work since its
    // last poll: it is busy waiting. A host with a virtual clock lets a little
    // time pass for each, so a loop that redraws while it waits still sees
    // time go by.
    virtual void BusyPoll(std::uint64_t /*polls*/) {}

    // The program set its first text mode: the full-screen display begins.
    virtual void Activate() {}
    // Console output written before Activate, for the normal terminal.
    virtual void Teletype(std::string_view) {}

    // The speaker's tone changed; 0 is silence.
    virtual void SpeakerTone(unsigned /*hz*/) {}

    // An audio output exists to play music on.
    virtual bool HasAudioOutput() { return false; }
    // The music the audio output pulls from now on, or none (nullptr); the
    // previous source is no longer read once this returns. False when nothing
    // will pull it: the caller then keeps the music's time itself.
    virtual bool PlayMusic(audio::MusicSource* /*source*/) { return false; }

    // Runs a child where the host shows the emulated screen, so the machine
    // goes on while it runs; the errno why it could not start, or 0, in
    // spawnError. False leaves the child to the machine: it then takes over
    // the console between SuspendForChild and ResumeAfterChild.
    virtual bool RunChild(const ChildCommand& /*child*/, int& /*spawnError*/) { return false; }
    // A child program takes over the console, then gives it back.
    virtual void SuspendForChild() {}
    virtual void ResumeAfterChild() {}

    // The program is ending: put everything the host changed back as found.
    virtual void Shutdown() {}

    // How many of a screen's rows a person sees at once: all of them, but in
    // a smaller terminal (24 of 25 in one row short).
    virtual int ShownRows(int screenRows) const { return screenRows; }

    // The signal that ended the run, or 0: the launcher raises it again once
    // the host is gone, so the process ends as that signal would have ended it.
    virtual int EndSignal() const { return 0; }
};

}  // namespace pc
