#include "outputs.h"

#include "failure.h"
#include "trim.h"

namespace {

void CheckNotKept(const std::string& name, const KeptFiles& keep) {
  FileId id;
  if (!LookupFile(name, &id) || !id.regular) return;  // a device can be written twice over
  for (const auto& [kept, message] : keep)
    if (kept == id) throw Failure(message);
}

}  // namespace

std::unique_ptr<OutputTarget> CreateOutput(const std::string& name, const char* missing_message,
                                           const KeptFiles& keep) {
  if (Trim(name).empty()) throw InOutError(missing_message, name);
  CheckNotKept(name, keep);
  return OutputTarget::Open(name);
}

void CommitOutput(OutputTarget& output, const std::string& name, const KeptFiles& keep) {
  // The name may have come to lead to a kept file since the output was made.
  CheckNotKept(name, keep);
  output.Commit();
}

bool IsStandardOutput(const std::string& name) {
  FileId id;
  return LookupFile(name, &id) && id == StandardOutputId();
}
