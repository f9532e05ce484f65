// Interim: the further header types are recognised, but their readers are
// not in yet; each answers -1 without a message.
#include "headers/headers.h"
#include "headers/other_readers.h"

int read_riff_header(int) { return -1; }
int wave_to_format(int, int, bool) { return -1; }
int read_svx8_header(int) { return -1; }
int read_maud_header(int) { return -1; }
int read_csl_header(int) { return -1; }
int read_soundfont_header(int) { return -1; }
int read_avi_header(int) { return -1; }
int read_smp_header(int) { return -1; }
int read_sndt_header(int) { return -1; }
int read_voc_header(int) { return -1; }
int read_avr_header(int) { return -1; }
int read_sd1_header(int) { return -1; }
int read_psion_header(int) { return -1; }
int read_gravis_header(int) { return -1; }
int read_comdisco_header(int) { return -1; }
int read_goldwave_header(int) { return -1; }
int read_diamondware_header(int) { return -1; }
int read_srfs_header(int) { return -1; }
int read_csre_adf_header(int) { return -1; }
int read_snack_smp_header(int) { return -1; }
int read_esps_header(int) { return -1; }
int read_sppack_header(int) { return -1; }
int read_inrs_header(int, int) { return -1; }
int read_pvf_header(int) { return -1; }
int read_sbstudioii_header(int) { return -1; }
int read_farandole_header(int) { return -1; }
int read_sample_dump_header(int) { return -1; }
int read_delusion_header(int) { return -1; }
int read_tx16_header(int) { return -1; }
int read_sy_header(int) { return -1; }
int read_kurzweil_2000_header(int) { return -1; }
int read_ultratracker_header(int) { return -1; }
int read_digiplayer_st3_header(int) { return -1; }
int read_covox_v8_header(int) { return -1; }
int read_paris_header(int, bool) { return -1; }
int read_digitracker_spl_header(int) { return -1; }
int read_deskmate_header(int) { return -1; }
int read_deskmate_2500_header(int) { return -1; }
int read_adc_ogi_header(int) { return -1; }
int read_quicktime_header(int) { return -1; }
int read_asf_header(int) { return -1; }
