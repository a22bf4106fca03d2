#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace app {

// Sending runs to a board server (`--submit URL --name NAME`). A finished run goes into the outbox, a
// folder beside the saves (`outbox/` in the per-user data folder): its recording and a note of where
// it goes, the note written last and renamed into place, so a half-written entry is never sent. Every
// start and every end of a submitting game sends what the outbox holds; what the server cannot be
// reached for stays for the next time, and what it refuses is dropped with its reason.

/// Empty when `name` may stand on a board, otherwise why not: 1 to 20 printable characters, without
/// the characters of markup. The server applies the same rule.
std::string boardNameProblem(std::string_view name);
/// Empty when `url` is a server address the game can send to (http://HOST[:PORT] or https://...).
std::string boardUrlProblem(std::string_view url);

/// The outbox under the per-user data folder ("" with `error` set when there is none).
std::string outboxFolder(std::string& error);
/// A fresh path in the outbox for a run's recording.
std::string outboxRecordingPath(const std::string& outbox);
/// Files the run for sending: false (with `error`) when the note cannot be written.
bool fileSubmission(const std::string& outbox, const std::string& recordingPath, const std::string& server,
                    const std::string& name, const std::string& board, const nlohmann::json& report,
                    std::string& error);
/// Sends what the outbox holds; says on standard error what became of each entry.
void sendOutbox(const std::string& outbox);

} // namespace app
