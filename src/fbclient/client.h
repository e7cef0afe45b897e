// Firebird's client library, loaded while the program runs, and the few
// calls of its object API a load makes: attachments, transactions, prepared
// statements with typed parameters, and BLOBs.
//
// Contract:
// - Client::Load gives the library's master interface, or nothing and the
//   system's reason it could not be loaded (the caller's line says which
//   package holds the library); nothing else here is used without it.
// - Every object owns its handle: a transaction destroyed before its commit
//   rolls back, an attachment destroyed detaches, a statement or BLOB is
//   freed; errors on those paths are ignored, as they follow another failure.
// - Every call's status is checked: a failure throws a ServerError whose
//   message is the server's own text (as the library formats it), nothing
//   wrapped around it.
// - Text passed in (statements, names, the database, user and password) is
//   UTF-8. The attachment's character set is NONE: the server takes the
//   statements' bytes as they are (names are stored in UTF-8 as given), and
//   each text parameter carries its own character set, so that text sent in
//   its column's set reaches the column with no conversion on the way (the
//   server converts a UTF8 attachment's parameters twice, through UTF8).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"

class SharedLibrary;

namespace Firebird {
class IMaster;
class IAttachment;
class ITransaction;
class IStatement;
class IMessageMetadata;
class IBlob;
}  // namespace Firebird

// Why a connection failed, by the server's error codes, where a user can
// act on it.
enum class ConnectFault {
  kNone,
  kUnreachable,  // no server at the host and port (isc_network_error, isc_net_*)
  kNoDatabase,   // the database file is not there (isc_io_error "open", ENOENT)
  kLogin,        // the user or password (isc_login, isc_login_error)
};

// A failure the server (or the client library) reported, in its own words.
class ServerError : public Failure {
 public:
  // What the failure was, where a caller acts on it.
  enum Kind : unsigned {
    kEngineMissing = 1,  // the embedded engine could not be loaded
    kFileNotMade = 2,    // the database's file could not be made (it exists, or the folder is closed)
    kLockConflict = 4,   // another transaction holds the rows (waited for in vain)
  };
  ServerError(const std::string& message, unsigned kinds, ConnectFault fault = ConnectFault::kNone)
      : Failure(message), kinds_(kinds), fault_(fault) {}
  const char* KindName() const override { return "EFirebirdError"; }
  bool EngineMissing() const { return (kinds_ & kEngineMissing) != 0; }
  bool FileNotMade() const { return (kinds_ & kFileNotMade) != 0; }
  bool LockConflict() const { return (kinds_ & kLockConflict) != 0; }
  // Why a connection failed, where the user can act on it.
  ConnectFault Fault() const { return fault_; }

 private:
  unsigned kinds_;
  ConnectFault fault_;
};

class Client {
 public:
  // The library, or null with `*missing` set to the system's reason.
  static std::unique_ptr<Client> Load(std::string* missing);
  ~Client();
  Firebird::IMaster* Master() const { return master_; }

 private:
  Client(std::unique_ptr<SharedLibrary> library, Firebird::IMaster* master);
  std::unique_ptr<SharedLibrary> library_;
  Firebird::IMaster* master_;
};

// How to attach. `fast_load`: forced writes off and a page cache of 256
// pages, both stored in the database's header (for a database the load made
// itself).
struct AttachOptions {
  std::string user, password;
  bool create = false;
  uint32_t page_size = 16384;  // a database created: pages that suit bulk loads
  bool fast_load = false;
  bool restore = false;  // forced writes on and the default page cache again
  // The embedded engine only: the one folder whose files external tables may
  // read, for this attachment alone (a load's staged rows); empty: none.
  std::string external_files;
};

// A value's type in the client library's messages: the API's SQL_* codes
// (client.cpp checks them against the library's header).
enum class MessageType : uint16_t {
  kNone = 0,
  kVarying = 448,
  kShort = 500,
  kLong = 496,
  kInt64 = 580,
  kDouble = 480,
  kDate = 570,
  kTimestamp = 510,
  kBlob = 520,
  kBoolean = 32764,
};

// A parameter or column of a message: its API type and the rest of its
// description. `length` counts bytes (a VARCHAR's without its length word).
struct MessageField {
  MessageType type = MessageType::kNone;
  int sub_type = 0;
  unsigned length = 0;
  int scale = 0;
  unsigned charset = 0;
  bool operator==(const MessageField& o) const {
    return type == o.type && sub_type == o.sub_type && length == o.length && scale == o.scale && charset == o.charset;
  }
};

// Where each field of a message sits in its buffer.
struct MessageLayout {
  unsigned length = 0;
  std::vector<unsigned> offsets, null_offsets, lengths;
};

class Transaction;

class Attachment {
 public:
  Attachment(Client& client, const std::string& database, const AttachOptions& options);
  ~Attachment();
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;
  // Detaches, reporting a failure.
  void Detach();
  Client& ClientOf() const { return client_; }
  Firebird::IAttachment* Handle() const { return handle_; }

 private:
  Client& client_;
  Firebird::IAttachment* handle_ = nullptr;
};

// How long a transaction waits for rows another transaction holds before
// it fails with a lock conflict (ServerError::LockConflict): long enough for
// a short write of someone else's to end, short enough that a load never
// waits without a word for a transaction left open.
constexpr unsigned kLockWaitSeconds = 5;

class Transaction {
 public:
  // A transaction of snapshot isolation that writes, waiting at most
  // kLockWaitSeconds for a lock.
  explicit Transaction(Attachment& attachment);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();
  void Rollback();
  // A statement without parameters or results.
  void Execute(const std::string& sql);
  // A statement without parameters or results that inserts rows: the rows it inserted.
  uint64_t ExecuteInserting(const std::string& sql);
  // A query whose one row's first column is a number (a count, an id).
  int64_t QueryNumber(const std::string& sql);
  // How the server describes the columns a query gives.
  std::vector<MessageField> Describe(const std::string& sql);
  Attachment& AttachmentOf() const { return attachment_; }
  Firebird::ITransaction* Handle() const { return handle_; }

 private:
  Attachment& attachment_;
  Firebird::ITransaction* handle_ = nullptr;
};

// A statement prepared once and run for each row, with parameters of the
// given types in a buffer laid out by Layout().
class PreparedStatement {
 public:
  PreparedStatement(Transaction& transaction, const std::string& sql, const std::vector<MessageField>& params);
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;
  const MessageLayout& Layout() const { return layout_; }
  void Execute(const uint8_t* buffer);

 private:
  Transaction& transaction_;
  Firebird::IStatement* statement_ = nullptr;
  Firebird::IMessageMetadata* metadata_ = nullptr;
  MessageLayout layout_;
};

// A BLOB written in pieces; its id (8 bytes) goes into a message.
class BlobWriter {
 public:
  explicit BlobWriter(Transaction& transaction);
  ~BlobWriter();
  BlobWriter(const BlobWriter&) = delete;
  BlobWriter& operator=(const BlobWriter&) = delete;
  void Write(const void* bytes, size_t n);
  void Close();
  const uint8_t* Id() const { return id_; }

 private:
  Client& client_;
  Firebird::IBlob* blob_ = nullptr;
  uint8_t id_[8] = {};
};
