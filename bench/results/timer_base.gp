set terminal pngcairo size 1920,560 font 'sans,11'
set output 'timer_base.png'
set multiplot layout 1,4 title 'Wall time against n (median; timeout 20 s drawn at the dashed line)'
set logscale y
set format y '10^{%L}'
set grid
set key below horizontal
set xlabel 'n (variables)'
set ylabel 'seconds'
set yrange [1e-3:60]
$d_knapsack_0 << EOD
10 0.00108829
15 0.000855244
20 0.00168094
25 0.001466
30 0.00480107
35 0.00476048
40 0.00481343
45 0.00263903
50 0.00209028
55 0.00529245
60 0.00560381
70 0.0175323
80 0.00870534
100 0.057314
EOD
$d_knapsack_1 << EOD
10 0.00357549
15 0.0025261
20 0.00648312
25 0.00645156
30 0.00923307
35 0.0064065
40 0.00550461
45 0.00618439
50 0.00590762
55 0.0120338
60 0.0130948
70 0.0165717
80 0.0391473
100 0.0333262
EOD
$d_knapsack_2 << EOD
10 0.0207788
15 0.0212076
20 0.094014
25 0.0484042
30 0.448748
35 0.0654346
40 0.0524633
45 0.0700444
50 0.0502208
55 0.0984827
60 0.0733882
70 0.0942102
80 0.11565
100 0.362366
EOD
$d_knapsack_3 << EOD
10 0.00374167
15 0.00409903
20 0.00631839
25 0.0128447
30 0.0243308
35 0.0132132
40 0.0140984
45 0.0247948
50 0.0295843
55 0.0731919
60 0.0644124
70 0.110222
80 0.0902574
100 0.679575
EOD
$d_knapsack_4 << EOD
10 0.0132208
15 0.0150895
20 0.02562
25 0.0547165
30 0.131093
35 0.0465641
40 0.0449064
45 0.0757045
50 0.0627103
55 0.10918
60 0.198656
70 0.2829
80 0.0589038
100 0.605027
EOD
$d_knapsack_5 << EOD
10 0.373253
15 0.308426
20 0.37997
25 0.395502
30 0.547091
35 0.409503
40 0.388175
45 0.491689
50 0.407767
55 0.528036
60 1.01498
70 0.956645
80 0.471194
100 0.94287
EOD
$d_knapsack_6 << EOD
10 0.00589
15 0.002818
20 0.030478
25 0.057964
30 0.216751
35 0.120046
40 0.062847
45 0.143602
50 0.057372
55 0.182567
60 0.413376
70 0.499405
80 0.139216
100 0.681606
EOD
set title 'knapsack'
plot $d_knapsack_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_knapsack_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_knapsack_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_knapsack_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_knapsack_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_knapsack_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_knapsack_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_knapsack10_0 << EOD
60 0.0185612
70 0.0524428
80 0.00769019
100 0.132007
EOD
$d_knapsack10_1 << EOD
60 0.0154146
70 0.0416411
80 0.0122769
100 0.0303015
EOD
$d_knapsack10_2 << EOD
60 0.127842
70 0.281275
80 0.0501455
100 0.104192
EOD
$d_knapsack10_3 << EOD
60 0.145799
70 0.0822787
80 0.0941419
100 0.468407
EOD
$d_knapsack10_4 << EOD
60 0.188259
70 0.621997
80 0.106879
100 0.254057
EOD
$d_knapsack10_5 << EOD
60 0.510813
70 0.815205
80 0.555854
100 0.572149
EOD
$d_knapsack10_6 << EOD
60 0.230114
70 0.54503
80 0.311907
100 0.303748
EOD
set title 'knapsack10'
plot $d_knapsack10_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_knapsack10_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_knapsack10_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_knapsack10_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_knapsack10_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_knapsack10_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_knapsack10_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_covering_0 << EOD
10 0.00113268
15 0.00109164
20 0.00133481
25 0.001326
30 0.00117311
35 0.00138239
40 0.00158783
45 0.00185007
50 0.00211258
55 0.00197007
60 0.00224378
65 0.00229843
70 0.00194046
75 0.00281587
80 0.00302618
100 0.00441229
EOD
$d_covering_1 << EOD
10 0.00301544
15 0.00285966
20 0.00331589
25 0.00320329
30 0.0025891
35 0.00301313
40 0.00343163
45 0.00410207
50 0.00444837
55 0.00413641
60 0.00461602
65 0.00593574
70 0.00674876
75 0.00504156
80 0.00543767
100 0.00789358
EOD
$d_covering_2 << EOD
10 0.013257
15 0.0140189
20 0.0156891
25 0.0154719
30 0.0220382
35 0.015876
40 0.0179383
45 0.0177452
50 0.0553124
55 0.0181422
60 0.0177292
65 0.0249288
70 0.0619991
75 0.01882
80 0.0188135
100 0.0289734
EOD
$d_covering_3 << EOD
10 0.00278876
15 0.00302151
20 0.0031251
25 0.00334885
30 0.00331088
35 0.00325572
40 0.00357936
45 0.00409005
50 0.00441126
55 0.00411325
60 0.00443227
65 0.00779044
70 0.00517736
75 0.00573889
80 0.00531563
100 0.00756887
EOD
$d_covering_4 << EOD
10 0.00849421
15 0.00874028
20 0.0106271
25 0.00963484
30 0.0120583
35 0.00929999
40 0.0132123
45 0.0106947
50 0.0151176
55 0.0108063
60 0.0109299
65 0.0145309
70 0.0176073
75 0.0123804
80 0.0118168
100 0.0222548
EOD
$d_covering_5 << EOD
10 0.309063
15 0.321965
20 0.332083
25 0.31651
30 0.307173
35 0.275648
40 0.385736
45 0.351366
50 0.384377
55 0.330316
60 0.357795
65 0.287299
70 0.38277
75 0.326746
80 0.345853
100 0.354619
EOD
$d_covering_6 << EOD
10 0.002159
15 0.002647
20 0.002915
25 0.002785
30 0.003647
35 0.002894
40 0.007188
45 0.003312
50 0.013399
55 0.003743
60 0.003964
65 0.003017
70 0.014469
75 0.004301
80 0.007521
100 0.015411
EOD
set title 'covering'
plot $d_covering_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_covering_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_covering_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_covering_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_covering_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_covering_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_covering_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_mixed_0 << EOD
10 0.00138888
15 0.00188215
20 0.00310698
25 0.00150409
30 0.540259
EOD
$d_mixed_1 << EOD
10 0.00346872
15 0.00582175
20 0.00634566
25 0.00501245
30 0.185252
EOD
$d_mixed_2 << EOD
10 0.0191416
15 0.202795
20 0.213277
25 0.0387809
30 1.80627
EOD
$d_mixed_3 << EOD
10 0.00331513
15 0.00495458
20 0.00866398
25 0.00377089
30 1.95338
EOD
$d_mixed_4 << EOD
10 0.0134847
15 0.144341
20 0.296827
25 0.0778495
30 4.26356
EOD
$d_mixed_5 << EOD
10 0.337748
15 0.355578
20 0.426793
25 0.260499
30 4.14435
EOD
$d_mixed_6 << EOD
10 0.004477
15 0.033414
20 0.092917
25 0.012319
30 3.84842
EOD
set title 'mixed'
plot $d_mixed_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_mixed_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_mixed_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_mixed_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_mixed_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_mixed_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_mixed_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
unset multiplot
