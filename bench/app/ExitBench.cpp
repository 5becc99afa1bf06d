// How soon the process ends once its main window has closed, measured on a
// real X server (Xvfb) as a person or SQL*Plus sees it: SQL*Plus waits for
// the process, the person sees the window go.
//
// Each run starts the program (the real executable) on an edit buffer in a
// scratch directory, waits until its main window is mapped and the program
// has been idle for a moment, then asks the window to close as a window
// manager's close button does (WM_DELETE_WINDOW). Three times are taken:
// the request, the window's UnmapNotify (the window is gone from the
// screen: the buffer, the settings and any keyring write are done by then)
// and the end of the process (waitpid). Goal: exit - window gone <= 300 ms.
//
// Usage: bench_exit PROGRAM [--runs N] [--load N] [--buffer-mb N]
//                   [--password] [--label TEXT]
//   --load N      N busy processes (one per core, say) for a loaded machine
//   --buffer-mb N the edit buffer holds N MB of SQL (default: one line)
//   --password    Tarnwick.ini holds "scott/tiger": the password moves to
//                 the keyring at close (a keyring write)
//   --query DB    logs on to the SQLite file DB and runs "SELECT * FROM
//                 EMP_BIG" with 実行/結果 (Alt+R, sent as key events) before
//                 the close: the result window fills, the SQL history keeps
//                 the statement (../shared/bench/make-bench-db.sh makes DB)
// DISPLAY names the X server; the session bus is whatever the environment
// says (the wrapper bench/app/exit-bench.sh runs it with and without one).
// Exit status 0 when every run met the goal, 1 otherwise, 2 on a failure to
// measure.
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double GoalMs = 300;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Options {
    std::string program;
    int runs = 5;
    int load = 0;
    int bufferMb = 0;
    bool password = false;
    std::string queryDatabase;
    std::string label = "";
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

std::optional<uint32_t> cardinalProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, name, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<uint32_t> value;
    if (reply && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

// The program's mapped top-level windows: children of the root whose
// _NET_WM_PID is `pid` and that is viewable (Qt sets the property on its
// windows; without a window manager they are the root's children).
std::vector<xcb_window_t> mappedWindowsOf(xcb_connection_t* c, xcb_window_t root, pid_t pid,
                                          xcb_atom_t pidAtom) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return {};
    std::vector<xcb_window_t> found;
    xcb_window_t* children = xcb_query_tree_children(tree);
    for (int k = 0; k < xcb_query_tree_children_length(tree); ++k) {
        if (cardinalProperty(c, children[k], pidAtom) != static_cast<uint32_t>(pid))
            continue;
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[k]), nullptr);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            !attributes->override_redirect)
            found.push_back(children[k]);
        std::free(attributes);
    }
    std::free(tree);
    return found;
}

// The keycode that gives `keysym` unshifted; 0 when none does.
xcb_keycode_t keycodeOf(xcb_connection_t* c, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    xcb_keycode_t found = 0;
    if (map) {
        xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count && !found; ++k)
            if (syms[k * map->keysyms_per_keycode] == keysym)
                found = static_cast<xcb_keycode_t>(setup->min_keycode + k);
        std::free(map);
    }
    return found;
}

// Alt+`letter` as key events sent to `window` (the program takes the
// modifier from the event's state).
void pressAltKey(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, char letter) {
    xcb_keycode_t key = keycodeOf(c, static_cast<xcb_keysym_t>(letter));
    for (uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t event = {};
        event.response_type = type;
        event.detail = key;
        event.time = XCB_CURRENT_TIME;
        event.root = root;
        event.event = window;
        event.child = XCB_NONE;
        event.event_x = event.root_x = 100;
        event.event_y = event.root_y = 100;
        event.state = XCB_MOD_MASK_1;
        event.same_screen = 1;
        xcb_send_event(c, 1, window,
                       type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS
                                             : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string bufferText(int megabytes) {
    if (megabytes <= 0)
        return "select * from emp\r\n/\r\n";
    const std::string line =
        "select ename, sal, deptno from emp where sal > 1000 -- \x93\xfa\x96\x7b\r\n";
    std::string text;
    while (text.size() < static_cast<size_t>(megabytes) << 20)
        text += line;
    return text + "/\r\n";
}

struct Run {
    double requestToGone = 0;
    double goneToExit = 0;
    int status = 0;
};

pid_t startProgram(const Options& options, const std::filesystem::path& dir) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0)
            ::_exit(126);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::string buffer = (dir / "afiedt.buf").string();
        ::execl(options.program.c_str(), options.program.c_str(), buffer.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

std::optional<Run> measureOnce(const Options& options, xcb_connection_t* c, xcb_window_t root) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tarnwick-exit-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    writeFile(dir / "afiedt.buf", bufferText(options.bufferMb));
    if (options.password)
        writeFile(dir / "Tarnwick.ini",
                  "[Environment]\r\nscott/tiger\r\nsqlite:bench.db\r\nwStrSQL\r\n");
    if (!options.queryDatabase.empty()) {
        writeFile(dir / "afiedt.buf", "SELECT * FROM EMP_BIG\r\n/\r\n");
        writeFile(dir / "Tarnwick.ini",
                  "[Environment]\r\nSCOTT/\r\nsqlite:" + options.queryDatabase + "\r\nwStrSQL\r\n");
    }

    static const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    static const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    static const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");

    pid_t pid = startProgram(options, dir);
    std::optional<xcb_window_t> window;
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (!window && Clock::now() < deadline) {
        if (std::vector<xcb_window_t> windows = mappedWindowsOf(c, root, pid, pidAtom);
            !windows.empty())
            window = windows.front();
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!window) {
        std::fprintf(stderr, "bench_exit: no window of process %d within 60 s\n", pid);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, *window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    // The person reads the text for a moment before closing.
    std::this_thread::sleep_for(std::chrono::milliseconds(options.bufferMb > 0 ? 3000 : 1500));
    // Keys go to the window that has the input focus.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, *window, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    while (xcb_generic_event_t* event = xcb_poll_for_event(c))
        std::free(event);
    if (!options.queryDatabase.empty()) {
        pressAltKey(c, root, *window, 'r');
        // The fill runs; the result window is up.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        if (mappedWindowsOf(c, root, pid, pidAtom).size() < 2)
            std::fprintf(stderr, "bench_exit: Alt+R opened no result window\n");
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
    }

    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = *window;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    Clock::time_point requested = Clock::now();
    xcb_send_event(c, 0, *window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);

    std::optional<Clock::time_point> gone;
    std::optional<Clock::time_point> exited;
    int status = 0;
    deadline = Clock::now() + std::chrono::seconds(60);
    while (!exited && Clock::now() < deadline) {
        pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, 1);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            uint8_t type = event->response_type & 0x7f;
            if (!gone && (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY))
                gone = Clock::now();
            std::free(event);
        }
        if (::waitpid(pid, &status, WNOHANG) == pid)
            exited = Clock::now();
    }
    std::filesystem::remove_all(dir);
    if (!exited) {
        std::fprintf(stderr, "bench_exit: process %d still running 60 s after the close\n", pid);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    // A window destroyed with the connection (no unmap seen) counts as gone
    // at the exit.
    if (!gone)
        gone = exited;
    return Run{msBetween(requested, *gone), msBetween(*gone, *exited),
               WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

std::vector<pid_t> startLoad(int count) {
    std::vector<pid_t> burners;
    for (int k = 0; k < count; ++k) {
        pid_t pid = ::fork();
        if (pid == 0) {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        burners.push_back(pid);
    }
    return burners;
}

} // namespace

int main(int argc, char* argv[]) {
    Options options;
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        auto next = [&] { return k + 1 < argc ? std::string(argv[++k]) : std::string(); };
        if (arg == "--runs")
            options.runs = std::atoi(next().c_str());
        else if (arg == "--load")
            options.load = std::atoi(next().c_str());
        else if (arg == "--buffer-mb")
            options.bufferMb = std::atoi(next().c_str());
        else if (arg == "--password")
            options.password = true;
        else if (arg == "--query")
            options.queryDatabase = next();
        else if (arg == "--label")
            options.label = next();
        else
            options.program = arg;
    }
    if (options.program.empty()) {
        std::fprintf(stderr, "usage: bench_exit PROGRAM [--runs N] [--load N] [--buffer-mb N] "
                             "[--password] [--label TEXT]\n");
        return 2;
    }
    // The program starts in a scratch directory.
    options.program = std::filesystem::absolute(options.program).string();
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bench_exit: no X display (DISPLAY=%s)\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int k = 0; k < screen; ++k)
        xcb_screen_next(&screens);
    xcb_window_t root = screens.data->root;

    std::vector<pid_t> burners = startLoad(options.load);
    std::vector<double> gone;
    std::vector<double> exits;
    bool failed = false;
    bool statusBad = false;
    for (int run = 0; run < options.runs; ++run) {
        std::optional<Run> result = measureOnce(options, c, root);
        if (!result) {
            failed = true;
            break;
        }
        gone.push_back(result->requestToGone);
        exits.push_back(result->goneToExit);
        statusBad = statusBad || result->status != 0;
    }
    for (pid_t pid : burners) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    xcb_disconnect(c);
    if (failed || exits.empty())
        return 2;
    std::sort(gone.begin(), gone.end());
    std::sort(exits.begin(), exits.end());
    double worst = exits.back();
    std::printf("%-44s close->window gone %6.0f ms (median)  window gone->exit: median %5.0f ms, "
                "worst %5.0f ms  goal <= %.0f ms  %s%s\n",
                options.label.c_str(), gone[gone.size() / 2], exits[exits.size() / 2], worst,
                GoalMs, worst <= GoalMs ? "met" : "MISSED",
                statusBad ? "  (exit status not 0)" : "");
    return worst <= GoalMs && !statusBad ? 0 : 1;
}
