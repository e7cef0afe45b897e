/*
 * Makes each output under its given name once it is checked against the run's inputs and earlier
 * outputs, then commits them together. CreateOutput checks a blank name, then the inputs, then
 * outputs made before, then names still to come; CommitOutputs repeats the input check inside
 * CommitTogether.
 */
#include "app/outputs.h"

#include "base/failure.h"
#include "base/messages.h"
#include "base/trim.h"

std::unique_ptr<OutputTarget> CreateOutput(const std::string& name, const char* missing_message,
                                           const std::vector<FileId>& inputs,
                                           const std::vector<const OutputTarget*>& others,
                                           const std::vector<std::string>& later) {
  // A name of only blanks counts as missing; the error carries the name as given.
  if (Trim(name).empty()) throw InOutError(missing_message, name);
  std::unique_ptr<OutputTarget> output = OutputTarget::Open(name);
  for (const FileId& input : inputs)
    if (output->TargetIs(input)) throw Failure(msg::Text(msg::kSameAsTable));
  for (const OutputTarget* other : others)
    if (output->SameTargetAs(*other)) throw Failure(msg::Text(msg::kSameAsData));
  for (const std::string& other : later)
    if (output->SameTargetAs(other)) throw Failure(msg::Text(msg::kSameAsData));
  return output;
}

void CommitOutputs(const std::vector<OutputTarget*>& outputs, const std::vector<FileId>& inputs) {
  // The name may have come to be an input's since the output was made.
  CommitTogether(outputs, [&](const OutputTarget& output) {
    for (const FileId& input : inputs)
      if (output.TargetIs(input)) throw Failure(msg::Text(msg::kSameAsTable));
  });
}

bool IsStandardOutput(const std::string& name) {
  FileId id;
  // A name that cannot be looked up is not standard output; the match is by file identity, not by
  // name.
  return LookupFile(name, &id) && id == StandardOutputId();
}
