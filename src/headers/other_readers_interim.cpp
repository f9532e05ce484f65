// Interim: the further header types are recognised, but their readers are
// not in yet; each answers -1 without a message.
#include "headers/headers.h"
#include "headers/other_readers.h"

int read_soundfont_header(int) { return -1; }
int read_avi_header(int) { return -1; }
int read_voc_header(int) { return -1; }
int read_comdisco_header(int) { return -1; }
int read_snack_smp_header(int) { return -1; }
int read_esps_header(int) { return -1; }
int read_pvf_header(int) { return -1; }
int read_sbstudioii_header(int) { return -1; }
int read_sample_dump_header(int) { return -1; }
int read_asf_header(int) { return -1; }
