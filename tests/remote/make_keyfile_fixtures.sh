#!/usr/bin/env bash
# Private-key files made by real tools, for the key-file recognition tests, into the folder given, with
# "expected": a line "NAME KIND" per file (0 usable without a passphrase, 1 protected, 2 no key).
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
cd "$out"
ssh-keygen -q -t ed25519 -N '' -C '' -f ed_plain
ssh-keygen -q -t ed25519 -N 'phrase one' -C '' -f ed_pass
ssh-keygen -q -t ecdsa -b 256 -N '' -C '' -f ec_plain
ssh-keygen -q -t ecdsa -b 256 -N 'phrase two' -C '' -f ec_pass
ssh-keygen -q -t rsa -b 2048 -m PEM -N 'phrase three' -C '' -f rsa_pem_pass
openssl genpkey -algorithm ED25519 -out pkcs8_plain 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -aes256 -pass pass:phrase -out pkcs8_pass 2>/dev/null
openssl ecparam -name prime256v1 -genkey -out ec_params_pem 2>/dev/null
openssl dsaparam -noout -genkey 1024 2>/dev/null | openssl pkey -traditional -out dsa_pem 2>/dev/null \
  || openssl dsaparam -genkey -noout -out dsa_pem 1024 2>/dev/null
cp ed_plain.pub public_only
head -c 600 /dev/urandom | base64 >random_text
cat >expected <<LIST
ed_plain 0
ed_pass 1
ec_plain 0
ec_pass 1
rsa_pem_pass 1
pkcs8_plain 0
pkcs8_pass 1
ec_params_pem 0
dsa_pem 0
public_only 2
random_text 2
LIST
