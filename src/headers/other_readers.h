// Readers of the further recognised header types (RIFF family aside). Each
// takes the descriptor and returns 0, or -1 (after a report where the format
// has a message of its own). The dispatcher calls them once the type is known;
// header_buffer then holds the bytes the dispatcher read.
#pragma once

int read_svx8_header(int descriptor);
int read_maud_header(int descriptor);
int read_csl_header(int descriptor);
int read_soundfont_header(int descriptor);
int read_avi_header(int descriptor);
int read_smp_header(int descriptor);
int read_sndt_header(int descriptor);
int read_voc_header(int descriptor);
int read_avr_header(int descriptor);
int read_sd1_header(int descriptor);
int read_psion_header(int descriptor);
int read_gravis_header(int descriptor);
int read_comdisco_header(int descriptor);
int read_goldwave_header(int descriptor);
int read_diamondware_header(int descriptor);
int read_srfs_header(int descriptor);
int read_csre_adf_header(int descriptor);
int read_snack_smp_header(int descriptor);
int read_esps_header(int descriptor);
int read_sppack_header(int descriptor);
int read_inrs_header(int descriptor, int srate);
int read_pvf_header(int descriptor);
int read_sbstudioii_header(int descriptor);
int read_farandole_header(int descriptor);
int read_sample_dump_header(int descriptor);
int read_delusion_header(int descriptor);
int read_tx16_header(int descriptor);
int read_sy_header(int descriptor);
int read_kurzweil_2000_header(int descriptor);
int read_ultratracker_header(int descriptor);
int read_digiplayer_st3_header(int descriptor);
int read_covox_v8_header(int descriptor);
int read_paris_header(int descriptor, bool little_endian);
int read_digitracker_spl_header(int descriptor);
int read_deskmate_header(int descriptor);
int read_deskmate_2500_header(int descriptor);
int read_adc_ogi_header(int descriptor);
int read_quicktime_header(int descriptor);
int read_asf_header(int descriptor);
