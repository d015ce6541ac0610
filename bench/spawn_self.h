#pragma once

// This program started afresh as another process: it shares none of this
// process's memory (nor, unlike a copy made by fork(), does it slow this
// process's writes while it runs), and sees what it is to do in its
// environment.

#include <QtGlobal>
#include <cstring>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

// Starts this program as `name`, with this process's environment and
// `env` ("NAME=value"), each (descriptor, number) of `fds` given to it at
// that number; its process id.
inline pid_t spawnSelf(const char* name, const std::vector<std::string>& env,
                       const std::vector<std::pair<int, int>>& fds)
{
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e)
        all.emplace_back(*e);
    all.insert(all.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : all)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = name;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [fd, at] : fds)
        posix_spawn_file_actions_adddup2(&actions, fd, at);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        qFatal("posix_spawn: %s", std::strerror(failed));
    return pid;
}

} // namespace bench
