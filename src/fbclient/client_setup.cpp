/*
 * Sets up the process for the Firebird client before it loads: UTF-8 characters, and a lock folder
 * of the user's own when the shared one cannot be written.
 */
#include "fbclient/client_setup.h"

#include <cstdlib>
#include <string>

#include "platform/folders.h"
#include "platform/library.h"
#include "platform/process.h"

void PrepareClientLocale() { UseUtf8Characters(); }

void PrepareEmbeddedLock() {
  static constexpr char kVariable[] = "FIREBIRD_LOCK";
  static constexpr char kSharedFolder[] = "/tmp/firebird";
  if (std::getenv(kVariable) != nullptr) return;
  const std::string user = UserNumber();
  // Nothing is done without a user number, when the shared folder is missing, or when this user
  // can already write to it.
  if (user.empty() || !IsFolder(kSharedFolder) || CanWriteIn(kSharedFolder)) return;
  const std::string own = std::string(kSharedFolder) + "-" + user;
  if (MakeOwnFolder(own)) SetEnvironment(kVariable, own);
}
