// Private header of the FFT family (rws_fft.cpp, rwr_register.cpp).
#pragma once

#include "rwm_internal.h"

// cos and sin of 2 pi k / n for k < n/2.
void rws_fft_twiddles(int n, float* cs, float* sn);
// In-place complex transform of length n with tables from rws_fft_twiddles.
void rws_fft_core(int n, int dir, float* re, float* im, const float* cs, const float* sn);
// The same transform on four sequences at once: element i of sequence j is
// lane j of re[i], im[i]. Every lane gets the values rws_fft_core gives.
void rws_fft_core4(int n, int dir, rw_v4* re, rw_v4* im, const float* cs, const float* sn);
