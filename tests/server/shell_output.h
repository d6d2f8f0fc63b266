#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// What a shell command printed.
inline std::string shellOutput(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// The single quotes of a shell word.
inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What psql prints for the statement, logged in with the user and password of the connection
// string's PostgreSQL database ("Data Source" host:port).
inline std::string psqlAs(const std::string& server, const std::string& user, const std::string& password,
                          const std::string& database, const std::string& sql) {
    const std::size_t colon = server.rfind(':');
    return shellOutput("PGPASSWORD=" + shellQuoted(password) + " psql -X -w -h " + shellQuoted(server.substr(0, colon)) +
                       " -p " + shellQuoted(server.substr(colon + 1)) + " -U " + shellQuoted(user) + " -d " +
                       shellQuoted(database) + " -tAc " + shellQuoted(sql) + " 2>&1");
}

// The bytes of a file, or "" when there is none.
inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What the sqlite3 command-line tool prints for the statements on the file.
inline std::string sqliteOutput(const std::string& file, const std::string& sql) {
    return shellOutput("sqlite3 " + shellQuoted(file) + " " + shellQuoted(sql) + " 2>&1");
}
