/*
 * Encodes interleaved float samples into Ogg Vorbis in memory with libvorbis variable-bitrate
 * mode, then writes the bytes to a file. encode_ogg_vorbis emits the three header packets on pages
 * of their own, then feeds 1024-frame chunks to the analysis engine. It drains blocks into packets
 * and packets into pages until the stream's last page is written, and frees every libvorbis and
 * libogg state on success. write_ogg_vorbis reports failure through the optional error string.
 */
#include "ogg_writer.h"

#include <cstdio>
#include <vorbis/vorbisenc.h>

namespace {

void append_page(std::string *out, const ogg_page &page)
{
  out->append(reinterpret_cast<const char *>(page.header), (size_t)page.header_len);
  out->append(reinterpret_cast<const char *>(page.body), (size_t)page.body_len);
}

bool fail(std::string *error, const std::string &why)
{
  if (error)
    *error = why;
  return false;
}

} // namespace

bool encode_ogg_vorbis(std::string *out, const std::vector<float> &samples, int channels, int rate, float quality,
                       std::string *error)
{
  // The 255 limit is the channel count an Ogg Vorbis identification header can hold.
  if (channels < 1 || channels > 255 || rate < 1)
    return fail(error, "bad channel count or rate");
  out->clear();
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return fail(error, "the encoder refuses " + std::to_string(channels) + " channels at " + std::to_string(rate) +
                           " Hz");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "ombrith ogg_writer");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A fixed serial number: the same samples always give the same file.
  ogg_stream_init(&os, 0x0b71);

  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  // Flushing puts the three headers on pages ahead of any audio, as a Vorbis stream requires.
  while (ogg_stream_flush(&os, &page))
    append_page(out, page);

  // Samples are interleaved, so the count divides by channels. A trailing partial frame is
  // dropped.
  const size_t frames = samples.size() / (size_t)channels;
  const size_t block = 1024;
  size_t done = 0;
  bool end = false;
  while (!end) {
    size_t n = frames - done < block ? frames - done : block;
    if (n == 0) {
      // A zero-length write tells the encoder the input has ended, so it can emit the final
      // packets and the end-of-stream page.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float **buffer = vorbis_analysis_buffer(&vd, (int)n);
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = samples[(done + i) * (size_t)channels + (size_t)c];
      vorbis_analysis_wrote(&vd, (int)n);
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page)) {
          append_page(out, page);
          if (ogg_page_eos(&page))
            end = true;
        }
      }
    }
    // After the end-of-input pass the loop stops even if no end-of-stream page has come out yet.
    // The flush below writes what remains.
    if (n == 0)
      end = true;
  }
  while (ogg_stream_flush(&os, &page))
    append_page(out, page);

  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}

bool write_ogg_vorbis(const std::string &path, const std::vector<float> &samples, int channels, int rate,
                      float quality, std::string *error)
{
  std::string data;
  if (!encode_ogg_vorbis(&data, samples, channels, rate, quality, error))
    return false;
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f)
    return fail(error, "cannot write " + path);
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The file is closed even after a short write, and a failed close also fails the call.
  ok = std::fclose(f) == 0 && ok;
  return ok ? true : fail(error, "cannot write " + path);
}
