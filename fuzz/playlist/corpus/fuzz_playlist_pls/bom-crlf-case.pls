[PLAYLIST]
numberofentries = 4 
file1 = "quoted path.mp3"
title1='single quoted'
artist1=Someone
havetag1=true
FILE2=..\up\win.mp3
Havetag2=TRUE
File4=C:\Music\four.mp3
File3=gap-before-four.mp3
