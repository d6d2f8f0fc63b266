#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// A real orvex-host (or another program) started for a test, with its standard error collected
// line by line. The environment is the test's own, so the child sees the same registry folder.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int failed = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (failed != 0) {
            close(pipeFds[0]);
            throw std::runtime_error("cannot start " + argv[0]);
        }
        reader_ = std::thread([this, fd = pipeFds[0]] {
            FILE* in = fdopen(fd, "r");
            char buffer[4096];
            while (fgets(buffer, sizeof buffer, in)) {
                std::lock_guard lock(mutex_);
                lines_.emplace_back(buffer);
                if (!lines_.back().empty() && lines_.back().back() == '\n') lines_.back().pop_back();
                changed_.notify_all();
            }
            fclose(in);
            std::lock_guard lock(mutex_);
            ended_ = true;
            changed_.notify_all();
        });
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The first submatch of the first output line that matches, waiting up to the timeout; "" if
    // none came.
    std::string waitFor(const std::string& pattern, std::chrono::seconds timeout = std::chrono::seconds(20)) {
        const std::regex re(pattern);
        std::unique_lock lock(mutex_);
        std::size_t seen = 0;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            for (; seen < lines_.size(); ++seen) {
                std::smatch match;
                if (std::regex_search(lines_[seen], match, re)) return match.size() > 1 ? match[1].str() : match[0].str();
            }
            if (ended_ || changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
                if (seen == lines_.size()) return "";
            }
        }
    }
    std::string output() {
        std::lock_guard lock(mutex_);
        std::string all;
        for (const std::string& line : lines_) all += line + "\n";
        return all;
    }
    // Sends the signal and returns at once (SIGSTOP: the process stops where it is).
    void signal(int number) { kill(pid_, number); }
    // Sends the signal and waits for the exit; returns the exit status, or 128 + the signal.
    int stop(int signal = SIGTERM) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (reader_.joinable()) reader_.join();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Sends the signal and waits up to the timeout for the exit: its status as stop() gives it,
    // or -1 when the process was still running (it is killed then).
    int stopWithin(std::chrono::seconds timeout, int signal = SIGTERM) {
        kill(pid_, signal);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;  // the destructor kills it
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        pid_ = -1;
        if (reader_.joinable()) reader_.join();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool ended_ = false;
};

// orvex-host on 127.0.0.1 with a port of its own choosing.
class HostProcess : public ChildProcess {
public:
    // extra: options after the host's; before: a program that starts the host (such as prlimit
    // with its options).
    explicit HostProcess(std::vector<std::string> extra = {}, std::vector<std::string> before = {})
        : ChildProcess(arguments(std::move(extra), std::move(before))) {
        port_ = waitFor("listening on [^ ]*:([0-9]+)");
        if (port_.empty()) throw std::runtime_error("orvex-host did not start: " + output());
    }
    // The host as a client names it.
    std::string address() const { return "127.0.0.1:" + port_; }

private:
    static std::vector<std::string> arguments(std::vector<std::string> extra, std::vector<std::string> argv) {
        argv.insert(argv.end(), {ORVEX_HOST_PROGRAM, "--listen", "127.0.0.1:0"});
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    }
    std::string port_;
};
