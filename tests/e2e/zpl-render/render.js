// Renders the first label of a printer-language file into a plain 8-bit grey picture, so that a
// test can compare what a printer would print with what was sent, without image libraries.
//
//   node render.js IN.zpl OUT.pgm [dpmm] [widthInches] [heightInches]
//   node render.js --list LIST
//
// dpmm defaults to 8 (203 dpi), the label to 4 x 6 inches. A label narrower than the picture is
// centred in it, so give the label's own size (its ^PW and ^LL dots as inches) to keep ^FO
// positions where they are. IN is read as UTF-8 (the jobs select ^CI28). OUT is a binary PGM
// ("P5", maxval 255, 0 = black). Exit 0 on success; 2 for bad arguments; 1 when reading,
// rendering or writing fails, with the reason on stderr.
//
// --list renders many labels in one process (starting the renderer costs more than a label): each
// line of LIST is "IN.zpl OUT.pgm dpmm widthInches heightInches". A label that fails leaves no OUT
// and its reason on stderr; the others are still rendered; exit 1 when any failed.
"use strict";

const fs = require("node:fs");
const path = require("node:path");

function usage(message) {
  process.stderr.write(`render.js: ${message}\n` +
    "usage: node render.js IN.zpl OUT.pgm [dpmm] [widthInches] [heightInches]\n");
  process.exit(2);
}

function positive(text, name, fallback) {
  if (text === undefined) return fallback;
  const v = Number(text);
  if (!Number.isFinite(v) || v <= 0 || v > 1000) usage(`${name} must be a positive number, not "${text}"`);
  return v;
}

// A size given for a whole number of dots (812 dots at 8 dpmm: 4.0 inches less a fraction) is
// made exact, so that the picture has that many dots and not one more from rounding up.
function wholeDots(mm, dpmm) {
  const dots = Math.round(mm * dpmm);
  return Math.abs(mm * dpmm - dots) < 1e-4 ? dots / dpmm : mm;
}

// Grey level of a decoded RGBA pixel: luminance composited over white paper.
function grey(rgba, i) {
  const a = rgba[i + 3] / 255;
  const y = 0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2];
  return Math.round(y * a + 255 * (1 - a));
}

function toPgm(png) {
  const header = Buffer.from(`P5\n${png.width} ${png.height}\n255\n`, "latin1");
  const pixels = Buffer.alloc(png.width * png.height);
  for (let p = 0; p < pixels.length; ++p) pixels[p] = grey(png.data, p * 4);
  return Buffer.concat([header, pixels]);
}

async function renderOne(api, args) {
  const [input, output] = args;
  const dpmm = positive(args[2], "dpmm", 8);
  const widthMm = wholeDots(positive(args[3], "widthInches", 4) * 25.4, dpmm);
  const heightMm = wholeDots(positive(args[4], "heightInches", 6) * 25.4, dpmm);
  const zpl = fs.readFileSync(input, "utf8");
  const { PNG } = require("pngjs");
  const labels = await api.zplToBase64MultipleAsync(zpl, widthMm, heightMm, dpmm);
  if (!Array.isArray(labels) || labels.length === 0) throw new Error(`no label in ${input}`);
  const png = PNG.sync.read(Buffer.from(labels[0], "base64"));
  const tmp = `${output}.${process.pid}.tmp`;
  fs.writeFileSync(tmp, toPgm(png));
  fs.renameSync(tmp, output);
}

async function main() {
  const args = process.argv.slice(2);
  const list = args[0] === "--list";
  if (list ? args.length !== 2 : args.length < 2 || args.length > 5) usage(list ? "--list takes one file" : "expected 2 to 5 arguments");
  const jobs = list ? fs.readFileSync(args[1], "utf8").split("\n").filter((l) => l.trim()).map((l) => l.trim().split(/\s+/)) : [args];
  for (const job of jobs)
    if (job.length !== 5 && list) usage(`a line of ${args[1]} is not "IN OUT dpmm widthInches heightInches": ${job.join(" ")}`);
  const { ready } = require("zpl-renderer-js");
  const { api } = await ready;
  let failed = 0;
  for (const job of jobs) {
    try {
      await renderOne(api, job);
    } catch (err) {
      if (!list) throw err;
      ++failed;
      process.stderr.write(`render.js: ${path.basename(job[0])}: ${err && err.message ? err.message : err}\n`);
    }
  }
  if (failed) process.exit(1);
}

main().then(
  () => process.exit(0),
  (err) => {
    process.stderr.write(`render.js: ${path.basename(process.argv[2] || "")}: ${err && err.message ? err.message : err}\n`);
    process.exit(1);
  });
