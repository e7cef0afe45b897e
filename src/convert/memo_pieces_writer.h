// The memos of a load: read from the memo file, translated like the record's
// text, and written to the memo pieces file in the layout memo_pieces.h
// declares. The encoder hands it each memo field of the records not marked
// deleted, in record order and column order.
//
// Contract: a memo that cannot be read whole, or that is longer than the
// server's INTEGER length column holds, is damaged (NULL, and the log's);
// a memo in a text memo field is text, translated, whatever its FoxPro block
// type (a picture or object block too); only a binary memo field's memos are
// copied untouched. Used by one thread; the files must outlive it.
#pragma once

#include <cstdint>
#include <string>

#include "convert/encoder.h"
#include "dbf/memo_file.h"
#include "platform/files.h"
#include "platform/out_buffer.h"
#include "text/translator.h"

// A load's memos: the memo file to read them from, and the memo pieces file.
struct MemoFiles {
  InputFile& memo;
  MemoFormat format;
  OutputFile& pieces;
};

// One memo at a time, read whole and (text) translated: what the pieces
// writer and a direct load's BLOBs both carry.
class MemoReader {
 public:
  MemoReader(InputFile& memo, MemoFormat format, uint8_t version, const TextTranslator& text);
  // The memo a field's bytes name: kMemo with its bytes in *bytes (valid
  // until the next call), or kNull, or kDamaged.
  MemoValue Read(bool text, const uint8_t* pointer, size_t width, const std::string** bytes);
  // Characters of text memos written as '?'.
  uint64_t Replaced() const { return replaced_; }

 private:
  MemoFile memo_;
  const TextTranslator& text_;
  std::string bytes_;
  uint64_t replaced_ = 0;
};

class PiecesWriter : public MemoSink {
 public:
  PiecesWriter(const MemoFiles& files, uint8_t version, const TextTranslator& text);

  MemoValue Memo(uint64_t record, uint16_t column, bool text, const uint8_t* pointer, size_t width,
                 uint32_t* length) override;
  void Flush() override { out_.Flush(); }
  uint64_t Replaced() const override { return reader_.Replaced(); }

 private:
  MemoReader reader_;
  OutBuffer out_;
};
