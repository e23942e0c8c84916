at 8211 cursor 0 23
 word0249 word0250 word0251 word0252 word0253 word0254 word0255 word0256 word025
7 word0258 word0259 word0260 word0261 word0262 word0263 word0264 word0265 word02
66 word0267 word0268 word0269 word0270 word0271 word0272 word0273 word0274 word0
275 word0276 word0277 word0278 word0279 word0280 word0281 word0282 word0283 word
0284 word0285 word0286 word0287 word0288 word0289 word0290 word0291 word0292 wor
d0293 word0294 word0295 word0296 word0297 word0298 word0299 word0300 word0301 wo
rd0302 word0303 word0304 word0305 word0306 word0307 word0308 word0309 word0310 w
ord0311 word0312 word0313 word0314 word0315 word0316 word0317 word0318 word0319
word0320 word0321 word0322 word0323 word0324 word0325 word0326 word0327 word0328
 word0329 word0330 word0331 word0332 word0333 word0334 word0335 word0336 word033
7 word0338 word0339 word0340 word0341 word0342 word0343 word0344 word0345 word03
46 word0347 word0348 word0349 word0350 word0351 word0352 word0353 word0354 word0
355 word0356 word0357 word0358 word0359 word0360 word0361 word0362 word0363 word
0364 word0365 word0366 word0367 word0368 word0369 word0370 word0371 word0372 wor
d0373 word0374 word0375 word0376 word0377 word0378 word0379 word0380 word0381 wo
rd0382 word0383 word0384 word0385 word0386 word0387 word0388 word0389 word0390 w
ord0391 word0392 word0393 word0394 word0395 word0396 word0397 word0398 word0399
word0400 word0401 word0402 word0403 word0404 word0405 word0406 word0407 word0408
 word0409 word0410 word0411 word0412 word0413 word0414 word0415 word0416 word041
7 word0418 word0419 word0420 word0421 word0422 word0423 word0424 word0425 word04
26 word0427 word0428 word0429 word0430 word0431 word0432 word0433 word0434 word0
435 word0436 word0437 word0438 word0439 word0440 word0441 word0442 word0443 word
xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx€last

