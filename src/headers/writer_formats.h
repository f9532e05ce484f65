// What each header writer can write. Every writer looks a data format up in
// a table of its own; these answer from the same tables, so that a format is
// refused up front exactly when its writer would refuse it.
#pragma once

bool aifc_writes(int data_format);
bool next_writes(int data_format);
bool ircam_writes(int data_format);
bool nist_writes(int data_format);

// Reports (code 19) that the header type's writer has no way to write the
// data format, in that writer's words, and answers -1.
int report_unwritable_format(int header_type, int data_format);
