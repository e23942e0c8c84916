#!/usr/bin/env bash
# Makes the references of the signed-envelope tests with tools of the build machine: two Ed25519 key pairs
# made by openssl at build time (no private key is kept in the sources), a manifest signed with each, the
# RFC 8032 test vectors checked against openssl, Base64 texts by Python's base64 and SHA-256 digests of
# generated files by sha256sum.
#   make_signed_fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

raw_public_b64() {   # the 32 raw bytes of a public key, in Base64
  openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64 -w0
}

for k in a b; do
  openssl genpkey -algorithm ed25519 -out "$tmp/$k.pem" 2>/dev/null
done
# Non-ASCII text, a quote and a backslash, so that the envelope's JSON escapes matter.
printf '{"name":"Gr\xc3\xbc\xc3\x9fe \xe2\x80\x9cquoted\xe2\x80\x9d \\\\ path","version":"1.2.3"}' >"$tmp/manifest.txt"
for k in a b; do
  openssl pkeyutl -sign -rawin -inkey "$tmp/$k.pem" -in "$tmp/manifest.txt" -out "$tmp/$k.sig"
done
cp "$tmp/manifest.txt" "$out/manifest.txt"

# Files for the SHA-256 references: empty, short, and larger than the pieces a download is hashed in.
printf '' >"$out/sha_empty.bin"
printf 'abc' >"$out/sha_abc.bin"
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 7 + (i >> 8)) & 255 for i in range(3 * 1024 * 1024 + 5)))' \
  >"$out/sha_large.bin"

python3 - "$out/signed.json" "$tmp" "$out" \
  "$(raw_public_b64 "$tmp/a.pem")" "$(raw_public_b64 "$tmp/b.pem")" <<'PY'
import base64, json, os, subprocess, sys
dest, tmp, out, key_a, key_b = sys.argv[1:]

def sig(name):
    return base64.b64encode(open(os.path.join(tmp, name), "rb").read()).decode()

# RFC 8032, section 7.1, tests 1 to 3: the secret seeds only serve to confirm the vectors with openssl,
# which cannot sign the empty message of the first.
rfc = [
    ("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"),
    ("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"),
    ("c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"),
]
vectors = []
for i, (seed, public, message, signature) in enumerate(rfc):
    der = bytes.fromhex("302e020100300506032b657004220420" + seed)
    key = os.path.join(tmp, "rfc%d.der" % i)
    msg = os.path.join(tmp, "rfc%d.msg" % i)
    open(key, "wb").write(der)
    open(msg, "wb").write(bytes.fromhex(message))
    if not message:
        vectors.append({"public": public, "message": message, "signature": signature})
        continue
    made = subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-keyform", "DER", "-inkey", key, "-in", msg],
                          check=True, capture_output=True).stdout
    if made.hex() != signature:
        sys.exit("RFC 8032 vector %d does not match openssl" % (i + 1))
    vectors.append({"public": public, "message": message, "signature": signature})

# Base64: the RFC 4648 vectors, then every length up to 40 of bytes that cover the alphabet.
samples = [b"", b"f", b"fo", b"foo", b"foob", b"fooba", b"foobar"]
samples += [bytes((n * 37 + j * 101) & 255 for j in range(n)) for n in range(1, 41)]
samples.append(bytes(range(256)))
b64 = [{"hex": s.hex(), "text": base64.b64encode(s).decode()} for s in samples]

sha = []
for name in ("sha_empty.bin", "sha_abc.bin", "sha_large.bin"):
    digest = subprocess.run(["sha256sum", os.path.join(out, name)], check=True, capture_output=True,
                            text=True).stdout.split()[0]
    sha.append({"file": name, "sha256": digest})

json.dump({"keyA": key_a, "keyB": key_b, "signatureA": sig("a.sig"), "signatureB": sig("b.sig"),
           "rfc8032": vectors, "base64": b64, "sha256": sha}, open(dest, "w"), indent=1)
PY
