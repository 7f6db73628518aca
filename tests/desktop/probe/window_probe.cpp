// The desktop program with a line protocol on standard input, for the window tests: the same
// start, then each line is a command answered by one line on standard output.
//   push SCRIPT  hands the script to the page as the shell's page events do; answers "pushed"
//   eval SCRIPT  runs the script in the window's page; answers "value TEXT" or "error TEXT"
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <glib-unix.h>

#include "app/app_run.hpp"
#include "app/app_state.hpp"
#include "app/page_events.hpp"

namespace {

using mrv::app::AppState;

std::shared_ptr<AppState> app;
std::string pending;

void answer(const std::string& line) {
    std::string text = line;
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    text += '\n';
    if (::write(1, text.data(), text.size()) < 0) std::perror("window probe");
}

void run_command(const std::string& line) {
    if (line.starts_with("push ")) {
        mrv::app::push_to_page(app->window, line.substr(5));
        return answer("pushed");
    }
    if (line.starts_with("eval ")) {
        auto window = app->window.get();
        if (!window) return answer("error no window");
        return window->evaluate(line.substr(5), [](mrv::Result<std::string> done) {
            answer(done ? "value " + *done : "error " + done.error().chain());
        });
    }
    answer("error unknown command");
}

gboolean on_input(gint fd, GIOCondition, gpointer) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return G_SOURCE_REMOVE;
    pending.append(buffer, static_cast<std::size_t>(n));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        run_command(line);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
    return mrv::app::app_run([](const std::shared_ptr<AppState>& started) {
        app = started;
        g_unix_fd_add(0, G_IO_IN, on_input, nullptr);
    });
}
