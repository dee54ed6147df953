#pragma once

#include <functional>
#include <string>

// The one way a daemon runs a shell line. A real run uses system();
// tests put a recorder in its place. Any thread.
class ShellRunner {
public:
    // Takes a command line, answers a status in system()'s form.
    using Function = std::function<int(const std::string&)>;

    // Runs `line` through the installed runner (system() by default).
    static int Run(const std::string& line);
    // Installs `runner`; an empty function puts system() back.
    static void SetRunner(Function runner);

    // `word` as one single-quoted shell word: each ' inside becomes '\''.
    static std::string Quote(const std::string& word);
    // Whether the shell ran and ended by exit (not by a signal, not unstarted).
    static bool EndedNormally(int status);
    // Ended normally with exit status 0.
    static bool Succeeded(int status);
};
