// The lines of the index file: module serial, kind, download date, owner and heater
// serial, written and read back.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text_file.h"
#include "records/index_record.h"

constexpr const char* IndexFileName = "VANTOLIX.IND";
constexpr std::size_t IndexReadChunk = 124;  // a longer line is read as several

// One index line; the characters written, or a negative value when the write failed. A
// comma inside a value is written as a semicolon, a CR or LF as a blank, an empty value
// as one blank, so the line always reads back as the same five values.
int writeIndexLine(TextWriter& stream, const IndexRecord& record);
// The text writeIndexLine writes, its line end included.
std::string indexLineText(const IndexRecord& record);
// One line read back, without its LF (a CR before it belongs to the last value). False
// for a blank line, which holds no entry; fields a short line does not give hold one
// blank, longer values are cut; the values are those the line writes back.
bool readIndexLine(std::string_view line, IndexRecord& record);
