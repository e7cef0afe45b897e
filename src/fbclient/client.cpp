/*
 * Wraps the Firebird object API behind small owning classes: Client loads the library and holds
 * its master interface, Attachment and Transaction build parameter blocks and open handles, and
 * PreparedStatement and BlobWriter send rows and BLOB data through them. Every call runs inside
 * Checked with a fresh Status. A library exception there becomes a ServerError, whose message and
 * kind flags come from ErrorOf and FaultOf reading the status vector. Destructors use a
 * CheckStatusWrapper instead, so they never throw. They release a handle by hand only when the
 * closing call (detach, rollback, free, cancel) reports an error. Commit, Rollback, Detach and
 * Close null the handle only after success, so a failure leaves the destructor to try again.
 */
#include "fbclient/client.h"

#include <firebird/Interface.h>

#include <cerrno>
#include <cstring>

#include "base/messages.h"
#include "platform/library.h"

namespace {

using namespace Firebird;

// MetadataOf passes MessageType values straight to setType, and Describe casts getType's result
// back, so each enum value must equal its SQL_* code or the build fails here.
static_assert(static_cast<unsigned>(MessageType::kVarying) == SQL_VARYING, "the API's type codes");
static_assert(static_cast<unsigned>(MessageType::kShort) == SQL_SHORT, "the API's type codes");
static_assert(static_cast<unsigned>(MessageType::kLong) == SQL_LONG, "the API's type codes");
static_assert(static_cast<unsigned>(MessageType::kInt64) == SQL_INT64, "the API's type codes");
static_assert(static_cast<unsigned>(MessageType::kDouble) == SQL_DOUBLE, "the API's type codes");
static_assert(static_cast<unsigned>(MessageType::kDate) == SQL_TYPE_DATE, "the API's type codes");
static_assert(static_cast<unsigned>(MessageType::kTimestamp) == SQL_TIMESTAMP, "the API's type codes");
static_assert(static_cast<unsigned>(MessageType::kBlob) == SQL_BLOB, "the API's type codes");
static_assert(static_cast<unsigned>(MessageType::kBoolean) == SQL_BOOLEAN, "the API's type codes");

// One call's status, disposed of when the call is done.
class Status {
 public:
  // Each Status is disposed when its scope ends, including when the wrapped call throws.
  explicit Status(IMaster* master) : wrapper_(master->getStatus()) {}
  ~Status() { wrapper_.dispose(); }
  // Overloading unary & lets calls write &status and get the wrapper pointer the API expects.
  ThrowStatusWrapper* operator&() { return &wrapper_; }

 private:
  ThrowStatusWrapper wrapper_;
};

// Walks a status vector's arguments: each its kind and value (a counted
// string takes one slot more).
template <class Visit>
void EachArgument(const intptr_t* v, Visit visit) {
  // An isc_arg_cstring entry is kind, length and pointer (three slots), and every other entry is
  // two. A null vector or isc_arg_end stops the walk.
  for (; v != nullptr && v[0] != isc_arg_end; v += v[0] == isc_arg_cstring ? 3 : 2) visit(v[0], v[1]);
}

// True when any isc_arg_gds entry anywhere in the vector equals `code`.
bool HasCode(const intptr_t* errors, intptr_t code) {
  bool found = false;
  EachArgument(errors, [&](intptr_t kind, intptr_t value) { found |= kind == isc_arg_gds && value == code; });
  return found;
}

// A failed connection's cause a user can act on, by the codes the status holds.
ConnectFault FaultOf(const intptr_t* errors) {
  // Network codes are checked first, so a status holding both a network and a login code reads as
  // kUnreachable.
  for (const intptr_t code : {isc_network_error, isc_net_connect_err, isc_net_connect_listen_err})
    if (HasCode(errors, code)) return ConnectFault::kUnreachable;
  if (HasCode(errors, isc_login) || HasCode(errors, isc_login_error)) return ConnectFault::kLogin;
  // isc_io_error whose operation (its first string) is "open", with the
  // system's "no such file" where its error comes as a number (ENOENT, or
  // Windows' file or path not found); a server sends the system's text
  // instead, and "open" alone tells then.
  bool open = false, system_code = false, no_file = false;
  // The string after isc_io_error is attributed to it, and then `code` resets, so only its first
  // string can set `open`.
  intptr_t code = 0;  // the code the arguments that follow belong to
  EachArgument(errors, [&](intptr_t kind, intptr_t value) {
    if (kind == isc_arg_gds) {
      code = value;
    } else if (kind == isc_arg_string && code == isc_io_error) {
      open = open || std::strcmp(reinterpret_cast<const char*>(value), "open") == 0;
      code = 0;
    } else if (kind == isc_arg_unix || kind == isc_arg_win32) {
      system_code = true;
      no_file = no_file || (kind == isc_arg_unix ? value == ENOENT : value == 2 || value == 3);
    }
  });
  // For example, isc_io_error, "open" and a unix ENOENT give kNoDatabase. The same with a unix
  // EACCES gives kNone, because a system code was present but was not "no such file".
  return open && (no_file || !system_code) ? ConnectFault::kNoDatabase : ConnectFault::kNone;
}

// The server's text for a failed call: its lines joined by kMessageJoin.
ServerError ErrorOf(IMaster* master, IStatus* status) {
  // The buffer is zeroed and formatStatus gets one byte less than its size, so the text stays
  // NUL-terminated even when cut short.
  char text[2048] = {};
  master->getUtilInterface()->formatStatus(text, sizeof text - 1, status);
  // The lines after the first start with '-', which marks them as the
  // library's continuation lines and is no part of the text.
  std::string message;
  // For example, "a\n-b\n" gives "a", the join text, then "b". A newline before the final NUL adds
  // nothing, and '\r' is dropped.
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '\n') {
      if (p[1] != 0 && !message.empty()) message += msg::Text(msg::kMessageJoin);
      if (p[1] == '-') ++p;
    } else if (*p != '\r') {
      message += *p;
    }
  }
  const intptr_t* errors = status->getErrors();
  unsigned kinds = 0;
  // The kinds are bit flags, so one status can set several.
  if (HasCode(errors, isc_unavailable)) kinds |= ServerError::kEngineMissing;
  if (HasCode(errors, isc_io_create_err)) kinds |= ServerError::kFileNotMade;
  if (HasCode(errors, isc_lock_timeout) || HasCode(errors, isc_lock_conflict) || HasCode(errors, isc_update_conflict))
    kinds |= ServerError::kLockConflict;
  return ServerError(message, kinds, FaultOf(errors));
}

// Runs calls of the API; a failure becomes a ServerError.
template <class Calls>
auto Checked(IMaster* master, Calls calls) -> decltype(calls()) {
  // Only the library's FbException is translated; a ServerError thrown inside `calls` passes
  // through unchanged.
  try {
    return calls();
  } catch (const FbException& e) {
    throw ErrorOf(master, e.getStatus());
  }
}

// A parameter block: tags with a byte of length and the value.
class Block {
 public:
  // A block starts with its version byte, followed by tag entries in the order they are added.
  explicit Block(uint8_t version) { bytes_.push_back(static_cast<char>(version)); }
  Block& Text(uint8_t tag, const std::string& value) {
    bytes_ += static_cast<char>(tag);
    // The length is a single byte, so text is clipped. A 300-byte password goes in as length 255
    // and its first 255 bytes.
    bytes_ += static_cast<char>(value.size() > 255 ? 255 : value.size());
    bytes_ += value.substr(0, 255);
    return *this;
  }
  Block& Number(uint8_t tag, uint32_t value) {
    bytes_ += static_cast<char>(tag);
    bytes_ += static_cast<char>(4);
    // The four value bytes go low byte first.
    for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>(value >> (8 * i));
    return *this;
  }
  Block& Tag(uint8_t tag) {
    bytes_ += static_cast<char>(tag);
    return *this;
  }
  unsigned Size() const { return static_cast<unsigned>(bytes_.size()); }
  const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(bytes_.data()); }

 private:
  std::string bytes_;
};

// The page cache a load takes: 256 pages (4 MB of 16 KB pages). With forced
// writes off the system's cache holds what the engine writes; a cache of the
// engine's own larger than that only costs the memory it fills and clears
// (measured: a 100 MB table in 1.0 s with 256 pages, 1.1 s with 2,048, the
// default, 1.6 s with 50,000; a table with memos 0.8, 1.2 and 1.7 s).
constexpr uint32_t kLoadPageBuffers = 256;

// The builder is released on both paths; the caller owns the returned metadata and must release
// it.
IMessageMetadata* MetadataOf(IMaster* master, const std::vector<MessageField>& fields) {
  Status status(master);
  IMetadataBuilder* builder = master->getMetadataBuilder(&status, static_cast<unsigned>(fields.size()));
  try {
    for (unsigned i = 0; i < fields.size(); ++i) {
      const MessageField& f = fields[i];
      // Setting the low bit makes every field nullable; Describe strips it again with & ~1u.
      builder->setType(&status, i, static_cast<unsigned>(f.type) | 1);  // nullable
      builder->setSubType(&status, i, f.sub_type);
      builder->setLength(&status, i, f.length);
      builder->setScale(&status, i, f.scale);
      builder->setCharSet(&status, i, f.charset);
    }
    IMessageMetadata* metadata = builder->getMetadata(&status);
    builder->release();
    return metadata;
  } catch (...) {
    builder->release();
    throw;
  }
}

// The rows inserted, from a statement's isc_info_sql_records answer: its
// counts, each a tag, a length of two bytes and a little-endian number.
uint64_t InsertCount(const uint8_t* info, size_t size) {
  // The answer starts with the item tag and a two-byte length, so the counts begin at offset 3.
  if (size < 3 || info[0] != isc_info_sql_records) throw ServerError("isc_info_sql_records", 0u);
  for (size_t at = 3; at + 3 <= size && info[at] != isc_info_end;) {
    const size_t length = info[at + 1] | static_cast<size_t>(info[at + 2]) << 8;
    if (at + 3 + length > size) break;
    uint64_t value = 0;
    // Bytes are read from last to first, so a length of 4 with bytes 0A 00 00 00 gives 10.
    for (size_t k = length; k > 0; --k) value = value << 8 | info[at + 3 + k - 1];
    if (info[at] == isc_info_req_insert_count) return value;
    at += 3 + length;
  }
  throw ServerError("isc_info_req_insert_count", 0u);
}

}  // namespace

Client::Client(std::unique_ptr<SharedLibrary> library, IMaster* master)
    : library_(std::move(library)), master_(master) {}
Client::~Client() = default;

// On success the Client keeps the library open, so the master pointer it returned stays usable for
// the Client's lifetime.
std::unique_ptr<Client> Client::Load(std::string* missing) {
  // The name the runtime package installs (libfbclient.so.2), then the
  // development package's link to it.
  const std::vector<std::string> names = LibraryFileNames("fbclient", {"2"});
  std::unique_ptr<SharedLibrary> library = SharedLibrary::Open(names, missing);
  if (!library) return nullptr;
  using GetMaster = IMaster* (*)();
  auto get = reinterpret_cast<GetMaster>(library->Symbol("fb_get_master_interface"));
  if (get == nullptr) {
    *missing = names.front() + ": fb_get_master_interface";
    return nullptr;
  }
  IMaster* master = get();
  return std::unique_ptr<Client>(new Client(std::move(library), master));
}

Attachment::Attachment(Client& client, const std::string& database, const AttachOptions& options) : client_(client) {
  // The NONE character set is always sent. A created database also gets the page size and a UTF8
  // default character set.
  Block dpb(isc_dpb_version1);
  dpb.Text(isc_dpb_lc_ctype, "NONE");
  if (!options.user.empty()) dpb.Text(isc_dpb_user_name, options.user);
  if (!options.password.empty()) dpb.Text(isc_dpb_password, options.password);
  if (options.create) dpb.Number(isc_dpb_page_size, options.page_size).Text(isc_dpb_set_db_charset, "UTF8");
  if (options.fast_load) dpb.Number(isc_dpb_force_write, 0).Number(isc_dpb_set_page_buffers, kLoadPageBuffers);
  if (options.restore) dpb.Number(isc_dpb_force_write, 1).Number(isc_dpb_set_page_buffers, 0);
  if (!options.external_files.empty())
    dpb.Text(isc_dpb_config, "ExternalFileAccess = Restrict " + options.external_files);
  IMaster* master = client_.Master();
  Checked(master, [&] {
    Status status(master);
    IProvider* provider = master->getDispatcher();
    try {
      handle_ = options.create ? provider->createDatabase(&status, database.c_str(), dpb.Size(), dpb.Data())
                               : provider->attachDatabase(&status, database.c_str(), dpb.Size(), dpb.Data());
    } catch (...) {
      provider->release();
      throw;
    }
    provider->release();
  });
}

Attachment::~Attachment() {
  if (handle_ == nullptr) return;
  IMaster* master = client_.Master();
  CheckStatusWrapper status(master->getStatus());
  handle_->detach(&status);
  // Released by hand only when detach failed; the status is disposed either way.
  if (status.getState() & IStatus::STATE_ERRORS) handle_->release();
  status.dispose();
}

void Attachment::Detach() {
  IMaster* master = client_.Master();
  Checked(master, [&] {
    Status status(master);
    handle_->detach(&status);
  });
  // Reached only if detach succeeded. After a failure handle_ stays set, and the destructor tries
  // once more.
  handle_ = nullptr;
}

Transaction::Transaction(Attachment& attachment) : attachment_(attachment) {
  // isc_tpb_lock_timeout takes a length byte of 1 and one value byte, so kLockWaitSeconds must fit
  // in a byte.
  const uint8_t tpb[] = {isc_tpb_version3, isc_tpb_write,        isc_tpb_concurrency, isc_tpb_wait,
                         isc_tpb_lock_timeout, 1, static_cast<uint8_t>(kLockWaitSeconds)};
  IMaster* master = attachment_.ClientOf().Master();
  Checked(master, [&] {
    Status status(master);
    handle_ = attachment_.Handle()->startTransaction(&status, sizeof tpb, tpb);
  });
}

Transaction::~Transaction() {
  if (handle_ == nullptr) return;
  CheckStatusWrapper status(attachment_.ClientOf().Master()->getStatus());
  // A transaction never committed is rolled back here, with errors ignored.
  handle_->rollback(&status);
  if (status.getState() & IStatus::STATE_ERRORS) handle_->release();
  status.dispose();
}

void Transaction::Commit() {
  IMaster* master = attachment_.ClientOf().Master();
  Checked(master, [&] {
    Status status(master);
    handle_->commit(&status);
  });
  // A failed commit leaves handle_ set, so the destructor still rolls the transaction back.
  handle_ = nullptr;
}

void Transaction::Rollback() {
  IMaster* master = attachment_.ClientOf().Master();
  Checked(master, [&] {
    Status status(master);
    handle_->rollback(&status);
  });
  handle_ = nullptr;
}

void Transaction::Execute(const std::string& sql) {
  IMaster* master = attachment_.ClientOf().Master();
  Checked(master, [&] {
    Status status(master);
    attachment_.Handle()->execute(&status, handle_, static_cast<unsigned>(sql.size()), sql.c_str(),
                                  SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
  });
}

uint64_t Transaction::ExecuteInserting(const std::string& sql) {
  IMaster* master = attachment_.ClientOf().Master();
  return Checked(master, [&] {
    Status status(master);
    IStatement* statement = attachment_.Handle()->prepare(&status, handle_, static_cast<unsigned>(sql.size()),
                                                          sql.c_str(), SQL_DIALECT_V6, 0);
    try {
      statement->execute(&status, handle_, nullptr, nullptr, nullptr, nullptr);
      const uint8_t items[] = {isc_info_sql_records, isc_info_end};
      uint8_t info[64] = {};
      // The statement is freed before the answer is parsed; InsertCount works only on the copied
      // bytes in `info`.
      statement->getInfo(&status, sizeof items, items, sizeof info, info);
      statement->free(&status);
      return InsertCount(info, sizeof info);
    } catch (...) {
      // On any failure, including InsertCount's, the statement is released instead of freed.
      statement->release();
      throw;
    }
  });
}

int64_t Transaction::QueryNumber(const std::string& sql) {
  IMaster* master = attachment_.ClientOf().Master();
  // One nullable 8-byte integer output column; only the value at its offset is copied, and the
  // null flag is not read.
  IMessageMetadata* out = MetadataOf(master, {MessageField{MessageType::kInt64, 0, 8, 0, 0}});
  try {
    int64_t value = 0;
    Checked(master, [&] {
      Status status(master);
      // The message buffer is sized by the metadata and starts zeroed.
      std::vector<uint8_t> buffer(out->getMessageLength(&status));
      attachment_.Handle()->execute(&status, handle_, static_cast<unsigned>(sql.size()), sql.c_str(),
                                    SQL_DIALECT_V6, nullptr, nullptr, out, buffer.data());
      std::memcpy(&value, buffer.data() + out->getOffset(&status, 0), sizeof value);
    });
    out->release();
    return value;
  } catch (...) {
    out->release();
    throw;
  }
}

std::vector<MessageField> Transaction::Describe(const std::string& sql) {
  IMaster* master = attachment_.ClientOf().Master();
  return Checked(master, [&] {
    Status status(master);
    IStatement* statement = attachment_.Handle()->prepare(&status, handle_, static_cast<unsigned>(sql.size()),
                                                          sql.c_str(), SQL_DIALECT_V6, 0);
    std::vector<MessageField> fields;
    try {
      IMessageMetadata* out = statement->getOutputMetadata(&status);
      try {
        // The nullable bit is masked off so the type compares equal to a MessageType value.
        for (unsigned i = 0, n = out->getCount(&status); i < n; ++i)
          fields.push_back(MessageField{static_cast<MessageType>(out->getType(&status, i) & ~1u),
                                        out->getSubType(&status, i), out->getLength(&status, i),
                                        out->getScale(&status, i), out->getCharSet(&status, i)});
      } catch (...) {
        out->release();
        throw;
      }
      out->release();
      statement->free(&status);
    } catch (...) {
      statement->release();
      throw;
    }
    return fields;
  });
}

PreparedStatement::PreparedStatement(Transaction& transaction, const std::string& sql,
                                     const std::vector<MessageField>& params)
    : transaction_(transaction) {
  IMaster* master = transaction_.AttachmentOf().ClientOf().Master();
  metadata_ = MetadataOf(master, params);
  try {
    Checked(master, [&] {
      Status status(master);
      // The layout is filled from the metadata before the statement is prepared, and callers write
      // each row's values and null flags at these offsets.
      layout_.length = metadata_->getMessageLength(&status);
      for (unsigned i = 0; i < params.size(); ++i) {
        layout_.offsets.push_back(metadata_->getOffset(&status, i));
        layout_.null_offsets.push_back(metadata_->getNullOffset(&status, i));
        layout_.lengths.push_back(metadata_->getLength(&status, i));
      }
      statement_ = transaction_.AttachmentOf().Handle()->prepare(
          &status, transaction_.Handle(), static_cast<unsigned>(sql.size()), sql.c_str(), SQL_DIALECT_V6, 0);
    });
  } catch (...) {
    // If prepare fails, statement_ stays null, so only the metadata needs releasing.
    metadata_->release();
    throw;
  }
}

PreparedStatement::~PreparedStatement() {
  if (statement_ != nullptr) {
    CheckStatusWrapper status(transaction_.AttachmentOf().ClientOf().Master()->getStatus());
    statement_->free(&status);
    if (status.getState() & IStatus::STATE_ERRORS) statement_->release();
    status.dispose();
  }
  // The metadata exists whenever construction succeeded, so it is released unconditionally.
  metadata_->release();
}

void PreparedStatement::Execute(const uint8_t* buffer) {
  IMaster* master = transaction_.AttachmentOf().ClientOf().Master();
  Checked(master, [&] {
    Status status(master);
    // The API takes a non-const buffer; the same metadata that set the layout describes the row.
    statement_->execute(&status, transaction_.Handle(), metadata_, const_cast<uint8_t*>(buffer), nullptr, nullptr);
  });
}

BlobWriter::BlobWriter(Transaction& transaction) : client_(transaction.AttachmentOf().ClientOf()) {
  IMaster* master = client_.Master();
  Checked(master, [&] {
    Status status(master);
    ISC_QUAD id{};
    blob_ = transaction.AttachmentOf().Handle()->createBlob(&status, transaction.Handle(), &id, 0, nullptr);
    // The id that createBlob filled is kept as eight raw bytes to copy into a BLOB parameter of a
    // row.
    std::memcpy(id_, &id, sizeof id_);
  });
}

BlobWriter::~BlobWriter() {
  if (blob_ == nullptr) return;
  CheckStatusWrapper status(client_.Master()->getStatus());
  // A BLOB never closed is cancelled, which discards what was written.
  blob_->cancel(&status);
  if (status.getState() & IStatus::STATE_ERRORS) blob_->release();
  status.dispose();
}

void BlobWriter::Write(const void* bytes, size_t n) {
  IMaster* master = client_.Master();
  // A segment holds at most 65535 bytes.
  constexpr size_t kSegment = 65535;
  const char* p = static_cast<const char*>(bytes);
  Checked(master, [&] {
    Status status(master);
    // For example, n = 150000 sends segments of 65535, 65535 and 18930 bytes; n = 0 sends none.
    for (size_t done = 0; done < n; done += kSegment) {
      const size_t part = n - done < kSegment ? n - done : kSegment;
      blob_->putSegment(&status, static_cast<unsigned>(part), p + done);
    }
  });
}

void BlobWriter::Close() {
  IMaster* master = client_.Master();
  Checked(master, [&] {
    Status status(master);
    blob_->close(&status);
  });
  // After Close the destructor has nothing to cancel, while Id() still returns the BLOB's id.
  blob_ = nullptr;
}
