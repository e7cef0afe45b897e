// The parts of the file layer that are the same on every system.
#include "platform/files.h"

#include <stdexcept>

#include "base/failure.h"
#include "platform/os.h"

// Forwards the real file's writes and cuts to the system layer with its handle and name, so that
// failures name the file; the base class refuses positioned writes and cuts with a logic_error.
// CommitTogether closes every output, holds the commit turn, runs each check, then commits in
// order, reverting the committed ones in reverse should anything throw.
void OutputTarget::WriteAll(const void* buf, size_t n) { WriteAllTo(handle_, buf, n, path_); }

void OutputTarget::WriteAt(uint64_t pos, const void* buf, size_t n) { WriteAllTo(handle_, buf, n, path_, &pos); }

void OutputTarget::CutTo(uint64_t size) { CutFile(handle_, size, path_); }

void ScratchFile::WriteAll(const void* buf, size_t n) { WriteAllTo(handle_, buf, n, path_); }

void OutputFile::WriteAt(uint64_t, const void*, size_t) {
  throw std::logic_error("a positioned write to an output written in order only");
}

void OutputFile::CutTo(uint64_t) { throw std::logic_error("a cut of an output written in order only"); }

void CommitTogether(const std::vector<OutputTarget*>& outputs, const std::function<void(const OutputTarget&)>& check) {
  for (OutputTarget* o : outputs) o->Complete();
  const CommitTurn turn(outputs);
  size_t committed = 0;
  try {
    // Every check runs before the first commit, so a failing check leaves committed at 0 and
    // nothing to revert.
    for (OutputTarget* o : outputs) check(*o);
    for (; committed < outputs.size(); ++committed) outputs[committed]->Commit();
  } catch (...) {
    while (committed > 0) outputs[--committed]->Revert();
    throw;
  }
  // Finish discards the previous files Revert would need, so it runs only once every commit has
  // succeeded.
  for (OutputTarget* o : outputs) o->Finish();
}
